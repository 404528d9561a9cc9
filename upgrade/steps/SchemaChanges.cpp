// The schema changes of steps 1 to 2 and 2 to 3: plain statements in the Jet dialect (file
// databases) or the T-SQL dialect (server databases), run one after the other without a
// transaction; a set stops at its first failing statement.
#include "AdoDataSet.h"
#include "Rounding.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaUpdateVer.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* EventMeter = "ALTER TABLE Event_meter";
constexpr const char* WebEventMeter = "ALTER TABLE WebEvent_meter";
constexpr const char* ErrorMeter = "ALTER TABLE Error_meter";
// Goes after "in" in the statements that fill DataPoint_meter; the same four types also open the
// longer list in AlterTables.
constexpr const char* NonWebTypes = "('DataPoint','RealClient','PageV','Windows Media Client')";

// Accepts an optional minus and then digits: "-1" and "42" pass, while "", "-", "+5" and "1.0" do
// not. It guards ids that FoldTpsEvents pastes into statements as text; the size of the number is
// not checked.
bool IsInteger(const std::string& text) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Appends a row (first column an integer, second a text) to a table of the connection.
void AppendPair(TAdoConnection& connection, const std::string& table, int32_t id, const std::string& text) {
    // Goes through a table object instead of an INSERT, so the text needs no SQL quoting and the
    // columns are addressed by position.
    TAdoTable t;
    t.SetConnection(&connection);
    t.SetTableName(table);
    t.Open();
    t.Last();
    t.Append();
    t.Fields(0).SetAsInteger(id);
    t.Fields(1).SetAsString(text);
    t.Post();
    t.Close();
}

}  // namespace

// Must come before AlterTables of the same step, which adds rows to Event_path and Breakdown_path
// in step 1 and changes Error_meter in step 2. A step other than 1 or 2 has no tables to make and
// succeeds.
bool TSba_ConvertVersion::CreateNewTables(int step) {
    if (step == 1)
        return ExecSet(
            {"CREATE TABLE Error_meter  ([Event Instance ID] integer,[Event ID] integer ,[End Time] Double,[Error Number] integer,"
             "[Group ID] integer,[Error ID] integer,[Vuser ID] integer,[Host ID] integer,[Script ID] integer,[Result ID] integer,"
             "[Line Number] integer,[Parent Handle] double,[Action ID] integer,[File ID] integer,[Father ID] integer ,"
             "[Iteration Number] integer);",
             "CREATE TABLE ErrorMessage ([Error ID]  Integer, [Error Message] Text (128));",
             "CREATE TABLE ScriptActions ([Action ID]  Integer, [Action Name] Text (50));",
             "CREATE TABLE ScriptFiles ([File ID]  Integer, [File Name] Text (50));",
             "CREATE TABLE Event_path ([Tree Path ID]  Integer, [Tree Path] Text (120));",
             "CREATE TABLE Breakdown_path ([Tree Path ID]  Integer, [Tree Path] Text (120));",
             "CREATE TABLE BreakDown_meter  ([Event Instance ID] Double,[Event ID] integer ,[End Time] Double,[Value] double,"
             "[Status1] integer,[Tree Path ID] integer,[Group ID] integer,[Vuser ID] integer,[Host ID] integer,[Script ID] integer,"
             "[Father ID] integer,[Result ID] integer ,[Think Time] double,[Wasted Time] double,[Father Instance ID] double,"
             "[DNS Resolution] double ,[Connection] double,[Network] double,[Server] double,[First Buffer] double,[Receive] double,"
             "[SSL Handshaking] double,[FTP Authentication] double,[Size] double,[Error] double,[Client] double);",
             "CREATE TABLE BreakDown_map  ([Event ID]  Integer, [Event Type] Text (50), [Event Name] Text (50), "
             "[Event Full Name] Memo);"},
            "CreateNewTables");
    if (step != 2) return true;
    // The same three tables in two dialects. Byte matches tinyint, both 0 to 255, so [Result ID]
    // cannot hold -1. Text means different things: unlimited in T-SQL, where Jet needs Memo for
    // the same column.
    if (!FileKind())
        return ExecSet(
            {"CREATE TABLE Notifications ([Property Name] char(50) NULL,[Property Value1] char(255) NULL,[Property Value2] "
             "char(255) NULL,[FVal1]float not null Default 0,[FVal2] float not null Default 0,[IntVal] integer not null "
             "Default -1,[Add Info] char(120) NULL);",
             "CREATE TABLE RTSInfo ([RTS ID] smallint not null, [Result ID] tinyint not null, [Script ID] smallint not null, "
             "[File Name] char(50), [Script Type] char(50), [PathToScript] char(120));",
             "CREATE TABLE Description ([Describe ID] Int not null, [DescText] Text);"},
            "CreateNewTables");
    return ExecSet(
        {"CREATE TABLE Notifications ([Property Name] Text (50),[Property Value1] Text (255),[Property Value2] Text (255),"
         "[FVal1] Double,[FVal2] Double,[IntVal] integer,[Add Info] Text (120));",
         "CREATE TABLE RTSInfo ([RTS ID] Integer, [Result ID] Byte, [Script ID] Integer, [File Name] Text (50), "
         "[Script Type] Text (50), [PathToScript] Text (120));",
         "CREATE TABLE Description ([Describe ID] Long, [DescText] Memo);"},
        "CreateNewTables");
}

// Step 2 depends on its order: add the columns, fill them, give each Vuser event its script, move
// rows into tables of their own, then drop the columns no longer needed. A failure in a set that
// must succeed ends the method with false, and the changes already made remain.
bool TSba_ConvertVersion::AlterTables(int step, int progressFrom, int progressTo) {
    if (step == 1) {
        try {
            // Breakdown_path and Event_path are made by CreateNewTables(1), so these appends
            // depend on it.
            AppendPair(sessionDatabase_->Connection(), "Breakdown_path", 0, "NONE");
            AppendPair(sessionDatabase_->Connection(), "Event_path", 0, "NONE");
            AppendPair(sessionDatabase_->Connection(), "TransactionEndStatus", 2, "Abort");
        } catch (const std::exception& e) {
            WriteLogLine("TSba_ConvertVersion.AlterTables - " + std::string(e.what()), 1);
            NoteFailure(DatabaseOfSession() + ": " + e.what());
            return false;
        }
        // [Uniq Handle] exists only between versions 2 and 3: step 2 drops it again below.
        return ExecSet({"ALTER TABLE Event_meter ADD COLUMN [Uniq Handle] double;",
                        "ALTER TABLE Event_meter ADD COLUMN [Tree Path ID] integer;"},
                       "AlterTables");
    }
    if (step != 2) return true;
    const bool file = FileKind();
    const bool summary = isSummaryData_;
    auto progressAt = [&](double fraction) {
        // Maps a fraction of the work onto the caller's range. From 12 to 80, 0.2 gives 25.6 and
        // so 26, and 0.8 gives 66.4 and so 66. The end of the range is left to the caller.
        SetProgress(static_cast<int>(RoundHalfEven(progressFrom + (progressTo - progressFrom) * fraction)));
    };

    std::vector<std::string> add;
    // Three tables with four columns make twelve statements. T-SQL takes ADD without the word
    // COLUMN. Its default on a column that allows null does not reach rows already there, which is
    // why the updates below fill [Acount] as well.
    for (const char* table : {EventMeter, WebEventMeter, ErrorMeter})
        if (file)
            for (const char* suffix : {" ADD COLUMN [Amaximum] double", " ADD COLUMN [Aminimum] double",
                                       " ADD COLUMN [AsumSq] double", " ADD COLUMN [Acount] double"})
                add.push_back(std::string(table) + suffix);
        else
            for (const char* suffix : {" ADD [Amaximum] float null", " ADD [Aminimum] float null ",
                                       " ADD [AsumSq] float null", " ADD [Acount] float default 1"})
                add.push_back(std::string(table) + suffix);
    if (file) {
        add.push_back(std::string(ErrorMeter) + " ADD COLUMN [Value] double");
        add.push_back("ALTER TABLE [VuserEvent_meter] ADD COLUMN [Script ID] integer;");
        add.push_back("ALTER TABLE [Event_map] ADD COLUMN [Describe ID] Long;");
        add.push_back("ALTER TABLE [BreakDown_map] ADD COLUMN [Describe ID] Long;");
        for (const char* suffix : {" ADD COLUMN [HTTPStatus] Integer;", " ADD COLUMN [ReatryCount] Integer;",
                                   " ADD COLUMN [LastSockErr] Integer;", " ADD COLUMN [SockFuncErr] Integer;",
                                   " ADD COLUMN [BDStageErr] Integer;", " ADD COLUMN [ServerIP] Long;"})
            add.push_back(std::string("ALTER TABLE Breakdown_meter") + suffix);
        // One file type can add the column directly; the others get a rebuilt Host table.
        if (sessionDatabase_->DBType() == 1) {
            add.push_back("ALTER TABLE [Host] ADD COLUMN [Host Location] Text(50);");
        } else {
            // SELECT INTO creates its target, so the rows go to Host1, Host is dropped, and they
            // are copied back under the old name. Between the drop and the copy back Host1 holds
            // the only copy of the hosts. The literal merely creates the new column; a later
            // update sets it to 'N/A'. Indexes of the old table are not carried over by SELECT
            // INTO.
            add.push_back("SELECT [Host ID],[Host Name],'rtsN\\A' As [Host Location]  INTO [Host1] from [Host];");
            add.push_back("DROP TABLE [Host];");
            add.push_back("SELECT * INTO [Host] FROM [Host1];");
            add.push_back("DROP TABLE [Host1];");
        }
    } else {
        add.push_back(std::string(ErrorMeter) + " ADD [Value] float default 1");
        // A column that is not null can be added to a table with rows only with a default, so
        // existing events start with -1.
        add.push_back("ALTER TABLE [VuserEvent_meter] ADD [Script ID] smallint not null default -1;");
        add.push_back("ALTER TABLE [Event_map] ADD [Describe ID] int;");
        add.push_back("ALTER TABLE [BreakDown_map] ADD [Describe ID] int;");
        // T-SQL takes several columns in one ADD, so one statement does what the file branch does
        // in six.
        add.push_back("ALTER TABLE [Breakdown_meter] ADD [HTTPStatus] smallint, [ReatryCount] smallint, [LastSockErr] "
                      "smallint, [SockFuncErr] smallint, [BDStageErr] smallint, [ServerIP] int;");
        add.push_back("ALTER TABLE [Host] ADD [Host Location] char(50);");
    }
    if (!ExecSet(add, "AlterTables")) return false;
    progressAt(0.2);

    // Treats every row as a single measurement: a [Value] of 3 gives minimum 3, maximum 3, sum of
    // squares 9 and count 1.
    std::vector<std::string> set = {
        "UPDATE Event_meter SET [Aminimum] = [Value], [Amaximum] = [Value], [AsumSq] = [Value]*[Value], [Acount] = 1;"};
    // In summary data [Wasted Time] is used as the number of measurements behind a row. With
    // [Value] 3 and [Wasted Time] 4 the count becomes 4 and the sum of squares 9*4 = 36. It
    // multiplies what the statement before it has set, so it must stay second; rows with 0 there
    // keep the count 1.
    if (summary)
        set.push_back("UPDATE [Event_meter] SET [Acount] = [Wasted Time],[AsumSq] = [AsumSq]*[Wasted Time] where [Wasted Time] > 0");
    if (!ExecSet(set, "AlterTables")) return false;
    progressAt(0.4);

    // Web events get no weighting, not even in summary data. Each error row counts as one error,
    // so its value and all its aggregates are 1.
    if (!ExecSet({"UPDATE WebEvent_meter SET [Aminimum] = [Value], [Amaximum] = [Value], [AsumSq] = [Value]*[Value], [Acount] = 1;",
                  "UPDATE Error_meter SET [Value] = 1, [Aminimum] = 1, [Amaximum] = 1, [AsumSq] = 1, [Acount] = 1;"},
                 "AlterTables"))
        return false;
    // A session that has the row already keeps it.
    ExecSet({"INSERT INTO [Event_path] VALUES(-1,'Unknown');"}, "AlterTables", true);
    // Rows of summary data no longer belong to one group, Vuser or script, so those ids become -1
    // and the lookup tables get a row of that id to join to. The row for Host has three values and
    // so needs [Host Location], added above. AllIds is built after this and takes over the -1 ids.
    if (summary &&
        !ExecSet({"UPDATE [Event_meter] SET [Group ID] = -1,[Vuser ID] = -1,[Script ID] = -1;",
                  "UPDATE [WebEvent_meter] SET [Group ID] = -1,[Vuser ID] = -1,[Script ID] = -1;",
                  "INSERT INTO [VUserGroup] VALUES( -1, 'Aggregated Data');",
                  "INSERT INTO [Host] VALUES( -1, 'Aggregated Data', 'N/A');",
                  "INSERT INTO [Script] VALUES( -1, 'Aggregated Data');",
                  "INSERT INTO [VuserId] VALUES( -1, 'Aggregated Data');"},
                 "AlterTables"))
        return false;
    progressAt(0.6);

    // Sets the value for events that find no match in the join below; those that match are
    // overwritten.
    if (!ExecSet({"UPDATE VuserEvent_meter SET VuserEvent_meter.[Script ID] = -1"}, "AlterTables")) return false;
    try {
        // SELECT INTO fails if its target exists, so an AllIds left by an earlier run has to go
        // first.
        metadataModule_->DropTable("AllIds");
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.AlterTables - AllIds: " + std::string(e.what()), 1);
        NoteFailure(DatabaseOfSession() + ": " + e.what());
        return false;
    }
    // Shared by both dialects, which differ in where the second table is named: Jet lists it after
    // UPDATE, T-SQL in a FROM clause.
    const std::string joinCondition =
        " WHERE (VuserEvent_meter.[Group ID]=[AllIds].[Group ID]) AND (VuserEvent_meter.[Vuser ID]=[AllIds].[VUser ID]) "
        "AND (VuserEvent_meter.[Result ID]=[AllIds].[Result ID]) AND (VuserEvent_meter.[Host ID]=[AllIds].[Host ID]);";
    // AllIds lists each combination of group, Vuser, host, result and script once. If the events
    // of Vuser 7 in group 2 on host 1 and result 0 carry script 3, the Vuser events with the same
    // four ids get [Script ID] 3.
    if (!ExecSet({"SELECT DISTINCT [Group ID], [Vuser ID], [Host ID], [Result ID], [Script ID] INTO AllIds FROM Event_meter;",
                  file ? "UPDATE VuserEvent_meter, AllIds SET VuserEvent_meter.[Script ID] = [AllIds].[Script ID]" + joinCondition
                       : "UPDATE VuserEvent_meter SET VuserEvent_meter.[Script ID] = [AllIds].[Script ID] FROM [AllIds]" +
                             joinCondition},
                 "AlterTables"))
        return false;
    try {
        // AllIds is a work table and must not stay in the session's database.
        metadataModule_->DropTable("AllIds");
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.AlterTables - AllIds: " + std::string(e.what()), 1);
        NoteFailure(DatabaseOfSession() + ": " + e.what());
        return false;
    }
    progressAt(0.7);

    // Gives the columns added at the start their "none" values: -1 for numbers and 'N/A' for the
    // host location. The three status names are matched by their old spelling, so rows that
    // already have the new one are left alone.
    if (!ExecSet({"UPDATE [Event_map] SET [Describe ID] = -1;", "UPDATE [Breakdown_map] SET [Describe ID] = -1;",
                  "UPDATE [Breakdown_meter] SET [HTTPStatus] = -1, [ReatryCount] = -1, [LastSockErr] = -1, [SockFuncErr] = -1, "
                  "[BDStageErr] = -1, [ServerIP] = -1;",
                  "UPDATE [Host] SET [Host Location] = 'N/A'",
                  "UPDATE [VuserEndStatus] SET [Vuser End Status Name] = 'Passed' WHERE [Vuser End Status Name] = 'Pass';",
                  "UPDATE [VuserEndStatus] SET [Vuser End Status Name] = 'Failed' WHERE [Vuser End Status Name] = 'Fail';",
                  "UPDATE [VuserEndStatus] SET [Vuser End Status Name] = 'Stopped' WHERE [Vuser End Status Name] = 'Abort';"},
                 "AlterTables"))
        return false;
    progressAt(0.8);

    const std::string nonWeb = NonWebTypes;
    // Despite its name this lists the types that are not monitors; it is used with "not in". A
    // type outside the list moves to Monitor_meter, the first four go to DataPoint_meter, and
    // 'Transaction', 'Web', 'Error', 'Rendezvous' and 'TPS' stay in Event_Meter.
    const std::string monitorTypes =
        "('DataPoint','RealClient','PageV','Windows Media Client','Transaction','Web','Error','Rendezvous','TPS')";
    // Each copy stands before its delete, and the set stops at the first failure, so rows are not
    // deleted unless their copy was made. An event without a row in Event_map meets neither join
    // and stays where it is.
    std::vector<std::string> move = {
        "SELECT [Event Instance ID],Event_Meter.[Event ID],[End Time],[Value],[Group ID],[Vuser ID],[Host ID],[Script ID],"
        "[Result ID],[Amaximum],[Aminimum],[AsumSq],[Acount] INTO DataPoint_meter FROM Event_Meter inner join Event_map on "
        "Event_meter.[Event ID] = Event_map.[Event ID] where [Event Type] in " + nonWeb + ";",
        "DELETE FROM Event_Meter where Event_Meter.[Event ID] in (SELECT [Event ID] from Event_map WHERE [Event Type] in " +
            nonWeb + ");",
        "SELECT [Event Instance ID],Event_Meter.[Event ID],[End Time],[Value],[Host ID],[Father ID],[Result ID],[Amaximum],"
        "[Aminimum],[AsumSq],[Acount] INTO Monitor_meter FROM Event_Meter inner join Event_map on Event_meter.[Event ID] = "
        "Event_map.[Event ID] where [Event Type] not in " + monitorTypes,
        "DELETE FROM Event_Meter where  Event_Meter.[Event ID] in (SELECT [Event ID] from Event_map WHERE [Event Type] not in " +
            monitorTypes + ")"};
    // Dropped only after the move, because the copy into Monitor_meter still reads [Father ID].
    for (const char* column : {"Status2", "Father ID", "Uniq Handle"})
        move.push_back(std::string(EventMeter) + " DROP COLUMN [" + column + "];");
    move.push_back(std::string(ErrorMeter) + " DROP COLUMN [" + "Error Number" + "];");
    if (!ExecSet(move, "AlterTables")) return false;
    // A session that reached version 2 in this conversion has no such index.
    if (file && startVersion_ == 2) ExecSet({"DROP INDEX [File ID] on [Error_meter];"}, "AlterTables", true);
    // Runs after the move, which leaves the 'TPS' rows in Event_Meter, and after [Acount] exists.
    // FoldTpsEvents reports trouble by exceptions, which become a noted failure here.
    if (summary) {
        try {
            FoldTpsEvents();
        } catch (const std::exception& e) {
            WriteLogLine("TSba_ConvertVersion.FoldTpsEvents - " + std::string(e.what()), 1);
            NoteFailure(DatabaseOfSession() + ": " + e.what());
            return false;
        }
    }
    // Comes last, after the attempt to drop the index on [File ID], since Jet refuses to drop a
    // column that an index still uses. Its result is the result of the whole step.
    return ExecSet({std::string(ErrorMeter) + " DROP COLUMN [" + "File ID" + "];"}, "AlterTables");
}

// Merges the 'TPS' events of summary data into the transactions of the same name. The first two
// statements find their rows by the type 'TPS', so they must run before the map rows are deleted
// or renamed further down.
bool TSba_ConvertVersion::FoldTpsEvents() {
    Exec("DELETE FROM [Event_Meter] WHERE [status1] = 1 and Event_Meter.[Event ID] in (SELECT [Event ID] from Event_map "
         "WHERE [Event Type] = 'TPS');");
    // Turns the value of the remaining rows into a count: a [Value] of 3 becomes [Acount] 3 and
    // [Value] 0.
    Exec("UPDATE Event_meter SET [Acount] = [Value],[Value] = 0 where [status1] <> 1 and  [Event_Meter].[Event ID] in "
         "(SELECT [Event ID] from [Event_map] WHERE [Event Type] = 'TPS');");
    TMatrix pairs;
    // Pairs each transaction id with the id of the 'TPS' event of the same name. The inner SELECT
    // may give one row at most, so a name must not occur twice among the 'TPS' events.
    metadataModule_->QueryToArray(
        "Select T1.[Event ID] as 'transid', (select [Event ID]  from Event_map  where [Event Type] ='TPS' and "
        "[T1].[Event Name] = [Event_map].[Event Name]) as 'tpsid'  from [Event_map] T1 where [Event Type] = 'Transaction';",
        pairs);
    for (const auto& row : pairs) {
        // A transaction without a "TPS" twin has nothing to fold.
        if (row.size() < 2 || !IsInteger(row[0]) || !IsInteger(row[1])) continue;
        // With transaction 5 and its twin 9, the rows of event 9 become rows of event 5 and map
        // row 9 goes. The rows are changed first, so a stop in between leaves an unused map row
        // and not events without a name.
        Exec("UPDATE Event_meter SET [Event ID] = " + row[0] + " where [Event ID] = " + row[1] + ";");
        Exec("Delete from [Event_map] where [Event ID] = " + row[1] + ";");
    }
    // Only 'TPS' events without a transaction of their name are left by now; they become
    // transactions themselves. Done before the loop, this would leave no twins to find.
    Exec("UPDATE [Event_map] set [Event Type] = 'Transaction' where [Event Type] = 'TPS'");
    TMatrix web;
    metadataModule_->QueryToArray("SELECT [Event Name],[Event ID] from [Event_map] where [Event Type] = 'Web';", web);
    for (const auto& row : web)
        if (!row.empty() && row[0].find("HTTP") != std::string::npos) {
            Exec("DELETE FROM [WebEvent_meter] Where [Event ID] = " + IntToStr(metadataModule_->GetEventMapId("Hits")) + ";");
            break;
        }
    TMatrix times;
    metadataModule_->QueryToArray("SELECT * FROM [TransResponseTime];", times);
    for (const auto& row : times) {
        // The columns are taken by position from SELECT *: 0 is the minimum, 2 the maximum and 3
        // the event name. A row too short for that is skipped.
        if (row.size() < 4) continue;
        // Looked up after the merge, when a transaction's name no longer has a 'TPS' twin in the
        // map that could answer instead.
        const int32_t id = metadataModule_->GetEventMapId(row[3]);
        // Numbers are written with a dot, since a decimal comma would break the statement; text
        // that is not a number counts as 0. The condition on [Status1] leaves out the merged 'TPS'
        // rows, because those with status 1 were deleted at the start.
        Exec("UPDATE [Event_meter] Set [Aminimum] =" + FloatToDotText(StrToFloatDef(row[0], 0)) + " , [Amaximum] = " +
             FloatToDotText(StrToFloatDef(row[2], 0)) + " Where [Event ID] = " + IntToStr(id) + " and [Status1] = 1;");
    }
    return true;
}

}  // namespace sba
