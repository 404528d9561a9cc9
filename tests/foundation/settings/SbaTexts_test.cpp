/*
 * Pins the built-in text table: which numbers it holds, in what order, and the exact wording of
 * selected entries. Lookups go from a 16-bit number to a text, and an unknown number gives an
 * empty string instead of an error. A second, smaller table for the measurement tree has its own
 * loader and uses numbers that the main table leaves free.
 */
#include "SbaTexts.h"

#include <gtest/gtest.h>

#include <set>

namespace sba {
namespace {

TEST(SbaTexts, TableHoldsEveryIdentifierOnceInOrder) {
    // The numbers run from 65104 to 65495, which would be 392 entries. The two gaps tested below,
    // 65110 to 65119 and 65472 to 65485, take out 10 and 14, leaving 368.
    EXPECT_EQ(SbaTextCount(), 368);
    std::set<uint16_t> ids;
    for (int i = 0; i < SbaTextTableCount; ++i) {
        ids.insert(SbaTextTable[i].id);
        if (i > 0) {
            // Strictly less, so equal neighbours fail as well as entries out of order.
            EXPECT_LT(SbaTextTable[i - 1].id, SbaTextTable[i].id) << "at index " << i;
        }
    }
    EXPECT_EQ(ids.size(), 368u);
    EXPECT_EQ(*ids.begin(), 65104);
    EXPECT_EQ(*ids.rbegin(), 65495);
}

TEST(SbaTexts, GapsBelongToOtherTables) {
    for (uint16_t id = 65110; id <= 65119; ++id) EXPECT_FALSE(SbaTextExists(id)) << id;
    for (uint16_t id = 65472; id <= 65485; ++id) EXPECT_FALSE(SbaTextExists(id)) << id;
    // The numbers just outside both ends of the table, next to the first and the last entry.
    EXPECT_FALSE(SbaTextExists(65103));
    EXPECT_FALSE(SbaTextExists(65496));
    EXPECT_EQ(LoadSbaText(65110), "");
    EXPECT_EQ(LoadSbaText(0), "");
    EXPECT_EQ(LoadSbaText(65535), "");
}

TEST(SbaTexts, EmptyText) {
    // This entry exists but its text is empty. LoadSbaText gives the same result for it as for an
    // unknown number, so only SbaTextExists can tell the two apart.
    EXPECT_TRUE(SbaTextExists(65193));
    EXPECT_EQ(LoadSbaText(65193), "");
}

TEST(SbaTexts, RepeatedConversionTextKeepsTenLeadingBlanks) {
    // Two numbers share one text, so a text does not lead back to a single number.
    EXPECT_EQ(LoadSbaText(65324), LoadSbaText(65325));
    EXPECT_EQ(LoadSbaText(65324), "          Conversion in progress");
}

struct TextCase {
    uint16_t id;
    const char* text;
};

TEST(SbaTexts, ExactTexts) {
    // Texts are compared character by character, so leading and trailing blanks, "\r\n" breaks,
    // placeholders and spelling all count as part of an entry.
    const TextCase cases[] = {
        {65104, "EJB Method"},
        {65109, " or "},
        {65147, "Line (No Points)"},
        {65149, " contains more records then the maximum allowed for it ("},
        {65186, "0 seconds."},
        {65205, "Data\\CWReport.html"},
        {65206, "English UI must be translated"},
        {65207, "N\\A"},
        {65216, ".def"},
        {65217, "ChartGroups.ini"},
        {65238, "  to VuserID: "},
        {65256, "The Maximum or Minimum values for The dimension \""},
        {65257, "\" are out of bounds."},
        {65270, " graph property was aggregated.  Note that the drill down for this property will be incomplete."},
        {65301, "There is insufficient disk space to generate complete Analysis data. \r\n"
                "Free up disk space in your temp directory, and generate the complete data manually."},
        {65319, "          Creating an HTML report"},
        {65346, "Graph defintion file is missing "},
        {65364, "Suggestions are automatically invoked whenever the \"Measurement to Correlate\" item changes"},
        {65372, "Some load generators experienced a shortage in disk space during scenario execution. \r\n\r\n"
                "This may result in corrupted files, the loss of data, or a discrepancy between the Summary and "
                "Complete Data Analysis modes."},
        {65373, "The \"From\" value must be smaller than the \"To\" value."},
        {65377, "%0s%1s"},
        {65395, "ChartDisplayOptions"},
        {65471, "Method"},
        {65486, "HTML Report"},
        {65487, "Table of Contents"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(LoadSbaText(c.id), c.text) << c.id;
}

TEST(SbaTexts, MeasurementTreeTextsStandApartFromTheMainTable) {
    // The "%0:s" placeholder comes back unfilled; the loader does no formatting. The main table
    // does not know 65110, so asking the wrong loader gives an empty text.
    EXPECT_EQ(LoadMsrTreeText(65110), "%0:s (Client)");
    EXPECT_EQ(LoadMsrTreeText(65111), "%0:s (Server)");
    EXPECT_EQ(LoadMsrTreeText(65112), "");
    EXPECT_EQ(LoadMsrTreeText(65120), "");
    EXPECT_FALSE(SbaTextExists(65110));
}

TEST(SbaTexts, UntranslatedMarker) {
    // The marker constant leads to the same text that ExactTexts expects under 65206.
    EXPECT_EQ(LoadSbaText(SbaTextUntranslatedMarker), "English UI must be translated");
}

}  // namespace
}  // namespace sba
