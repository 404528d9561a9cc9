// Build step: writes the template analysis databases loader.mdb and loader2.mdb from the schema source,
// or, given a file name, that one database.
//   make_templates <schema source> <output folder> [<database file name>]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "AdoConnection.h"
#include "ConnectionString.h"
#include "SchemaScript.h"

int main(int argc, char** argv) {
    constexpr char kUsage[] = "usage: sba_make_templates <schema source> <output folder> [<database file name>]\n";
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::cerr << kUsage;
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path schema = argv[1];
    const fs::path outDir = argv[2];
    try {
        // The schema is opened first, so an unreadable source ends with code 1 before the output
        // folder is created or changed.
        std::ifstream in(schema, std::ios::binary);
        if (!in) {
            std::cerr << "make_templates: cannot read " << schema << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        fs::create_directories(outDir);
        const std::string single = argc == 4 ? argv[3] : "";
        // The database is built under a temporary name, loader.mdb as loader.mdb.tmp, and renamed
        // when complete, so a failed build leaves nothing half-built under the final name.
        const fs::path work = outDir / ((single.empty() ? std::string("loader.mdb") : single) + ".tmp");
        // A run that broke off may have left these. SQLite could take an old -wal file for part of
        // the new database of the same name.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work.string() + suffix);
        sba::CreateSqliteDatabaseFile(work.string());
        {
            sba::TAdoConnection c;
            c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + sba::QuoteConnectionValue(work.string()));
            c.Open();
            sba::RunSchemaScript(c, text.str());
            // Closed before the rename and the copy, which work on the file itself and need its
            // full content.
            c.Close();
        }
        if (!single.empty()) {
            fs::rename(work, outDir / single);
            return 0;
        }
        // Copied while the work file still has its temporary name; the two renames come last,
        // after both files are complete.
        const fs::path copy = outDir / "loader2.mdb.tmp";
        fs::copy_file(work, copy, fs::copy_options::overwrite_existing);
        fs::rename(work, outDir / "loader.mdb");
        fs::rename(copy, outDir / "loader2.mdb");
    } catch (const std::exception& e) {
        std::cerr << "make_templates: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
