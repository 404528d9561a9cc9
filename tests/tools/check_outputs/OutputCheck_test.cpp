// The output checker: a report folder whose pages, style sheets and images all resolve and decode,
// and the faults it must find in one that is broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

#include "OutputCheck.h"
#include "TestSupport.h"

namespace sba {
namespace {

const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
                              0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};

// Encodes a plain RGB image of one grey in memory, so that the tests need no image files of their
// own.
std::string PngBytes(int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3), 200);
    png_alloc_size_t size = 0;
    // Without a buffer libpng only reports the size needed. The string is then allocated to fit,
    // and the second call writes the bytes.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    return out;
}

// Encodes a plain RGB image with libjpeg. The error manager has to be in place before the
// compressor is created, because creation can already report through it.
std::string JpegBytes(int w, int h) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates one itself and enlarges it as needed; the caller
    // has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // One row serves for every scanline, since all rows are alike.
    std::vector<unsigned char> row(static_cast<size_t>(w * 3), 90);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last bytes and sets the final buffer and size, so the copy must come
    // after it.
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// A spreadsheet of the record format with one text cell.
std::string BiffBytes(const std::string& text) {
    // The explicit lengths are needed because the literals contain zero bytes, at which a plain C
    // string would end.
    std::string out("\x09\x08\x08\x00\x00\x06\x10\x00\x00\x00\x00\x00", 12);
    // The length covers seven zero bytes, the count byte and the text: 12 for "cell". It is stored
    // in one byte with a zero above it, so a text may have at most 247 characters.
    out += std::string("\x04\x00", 2) + static_cast<char>(8 + text.size()) + '\0';
    out += std::string(7, '\0') + static_cast<char>(text.size()) + text;
    return out + std::string("\x0a\x00\x00\x00", 4);
}

// Gives each test a fresh report folder r with intact files; Index then writes the page from which
// the check starts.
class OutputCheckTest : public ::testing::Test {
protected:
    OutputCheckTest() {
        dir.write("r/a.png", PngBytes(4, 3));
        dir.write("r/b.jpeg", JpegBytes(8, 8));
        dir.write("r/dot.gif", std::string(reinterpret_cast<const char*>(kGif), sizeof kGif));
        dir.write("r/s.css", "body {}");
        dir.write("r/t.xls", BiffBytes("cell"));
        // This page links back to the index, so the links form a circle the checker has to get out
        // of. Its table-free body is left unclosed on purpose of the markup tests.
        dir.write("r/sub/page.html", "<html><body><a name=\"here\">x</a><img src=\"../a.png\"><a href=\"../index.html\">up</a>");
    }
    // Overwrites the index page at each call and returns its path. The extra markup goes last,
    // behind open table tags, so without it the page is free of faults.
    std::string Index(const std::string& extra) {
        return dir.write("r/index.html",
                         "<html><link href=\"s.css\" rel=\"stylesheet\"><body><a name=\"top\"></a><table><tr><td>"
                         "<img src=\"a.png\"><img src=\"b.jpeg\"><img src=\"dot.gif\"><a href=\"sub/page.html#here\">p</a>"
                         "<a href=\"#top\">t</a><a href=\"http://example.invalid/x\">w</a><a href=\"mailto:a@b\">m</a>" +
                             extra);
    }
    test::TempDir dir;
};

TEST_F(OutputCheckTest, AFolderWhoseLinksAllResolvePassesWithUnclosedTags) {
    // A graph page without spreadsheet links the placeholder "NotCreated".
    const TOutputCheck check =
        CheckOutputs(Index("<a href=\"t.xls\">x</a><a href=\"NotCreated\">n</a><p>a &lt;b&gt; &amp; c"));
    // Lists every fault by its text, which tells more than a failed comparison of the count.
    for (const std::string& e : check.Errors) ADD_FAILURE() << e;
    std::vector<std::string> names;
    for (const std::string& f : check.Checked) names.push_back(std::filesystem::path(f).filename().string());
    // Each file appears once, in the order in which the index links it, although page.html links
    // a.png and the index again. Web and mail links, and the placeholder, are not in the list.
    EXPECT_EQ(names,
              (std::vector<std::string>{"index.html", "s.css", "a.png", "b.jpeg", "dot.gif", "page.html", "t.xls"}));
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(ReadSpreadsheetFile(dir.file("r/t.xls"), rows, error)) << error;
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"cell"}}));
    // The text of each link is set apart by a blank, and the entities are decoded, so the escaped
    // b comes out as literal text and not as a tag.
    EXPECT_NE(PageText(dir.file("r/index.html")).find("t w m x n a <b> & c"), std::string::npos)
        << PageText(dir.file("r/index.html"));
}

TEST_F(OutputCheckTest, FindsEachBrokenOutput) {
    const std::string png = PngBytes(4, 3), jpeg = JpegBytes(8, 8);
    struct Case {
        const char* name;
        std::string extra;  // markup added to the index page
        // The path is relative to the temporary folder and not to r. So outside.html does exist
        // beside the report, and the fault is that the link leaves the folder, not that its target
        // is missing.
        std::string file, content;  // a file written before the check
        std::string fault;          // a text of the one fault found
    };
    const Case cases[] = {
        {"a missing image", "<img src=\"none.png\">", "", "", "none.png: missing"},
        {"a cut PNG", "<img src=\"cut.png\">", "r/cut.png", png.substr(0, png.size() / 2), "no decodable PNG"},
        {"a cut GIF", "<img src=\"cut.gif\">", "r/cut.gif", std::string(reinterpret_cast<const char*>(kGif), 20),
         "no decodable GIF"},
        {"a cut JPEG", "<img src=\"cut.jpg\">", "r/cut.jpg", jpeg.substr(0, jpeg.size() / 2), "no decodable JPEG"},
        {"a PNG that is text", "<img src=\"t.png\">", "r/t.png", "not an image", "no decodable PNG"},
        {"a missing anchor", "<a href=\"#bottom\">b</a>", "", "", "no anchor for #bottom"},
        {"a link leaving the folder", "<a href=\"../outside.html\">o</a>", "outside.html", "<html>", "leaves"},
        {"a broken link one page down", "<a href=\"sub/two.html\">2</a>", "r/sub/two.html", "<html><img src=\"gone.gif\">",
         "gone.gif: missing"},
        {"an empty link", "<a href=\"\">e</a>", "", "", "an empty link"},
        {"a folder as a page", "<a href=\"sub\">s</a>", "", "", "no plain file"},
        {"a spreadsheet that is none", "<a href=\"bad.xls\">x</a>", "r/bad.xls", "junk", "no readable spreadsheet"},
        {"a cut spreadsheet", "<a href=\"cut.xlsx\">x</a>", "r/cut.xlsx", "PK\x03\x04", "no readable spreadsheet"},
    };
    for (const Case& c : cases) {
        if (!c.file.empty()) dir.write(c.file, c.content);
        const TOutputCheck check = CheckOutputs(Index(c.extra));
        // Exactly one fault, so the intact parts of the page must add none. Stopping here on an
        // empty list also protects the access to the first element below.
        ASSERT_EQ(check.Errors.size(), 1u) << c.name << (check.Errors.empty() ? "" : ": " + check.Errors[0]);
        EXPECT_NE(check.Errors[0].find(c.fault), std::string::npos) << c.name << ": " << check.Errors[0];
        // Removed so that the next case starts from the intact folder; the index is rewritten
        // anyway.
        if (!c.file.empty()) std::filesystem::remove(dir.file(c.file));
    }
}

// A summary page needs a "Period:" line inside a table and at least one caption with a value
// beside it. An empty value cell does not count, and neither does a period outside a table.
TEST_F(OutputCheckTest, ASummaryPageMustShowTheSummary) {
    const std::string period = "<tr><td><span>Period: 06/03/2024 04:53:10 - 06/03/2024 05:03:10</td></tr>";
    const std::string value = "<tr><td>&nbsp;&nbsp;Maximum Running Vusers:</td><td>&nbsp;&nbsp;10</td></tr>";
    const std::string filters = "<table><tr><td><b>Filters:&nbsp</b>None</td></tr></table>";
    struct Case {
        const char* file;  // the page, written with Body
        std::string body;
        std::vector<std::string> faults;  // a text of each fault found, in order
    };
    const Case cases[] = {
        {"r/summary.html", "<table>" + period + value + "</table>" + filters, {}},
        {"r/summary.html", filters, {"no \"Period:\" line", "no line of a caption and its value"}},
        {"r/FD.html", "<table>" + period + "</table>", {"no line of a caption and its value"}},
        {"r/FD.html", "<table>" + value + "</table><p>Period: outside a table</p>", {"no \"Period:\" line"}},
        {"r/summary.html", "<table><tr><td>Maximum Running Vusers:</td><td></td></tr>" + period + "</table>",
         {"no line of a caption and its value"}},
        // A report without summary shows its welcome page in the summary's place.
        {"r/summary.html", "<head><title>Welcome</title></head><h1>Welcome to the Report</h1>", {}},
        {"r/FD.html", "<head><title>Welcome</title></head>", {"no \"Period:\" line", "no line of a caption"}},
        // The session page is named after its folder and lies beside the session file.
        {"s/s.html", filters, {"no \"Period:\" line", "no line of a caption"}},
        {"t/t.html", filters, {}},
        {"s/other.html", filters, {}},
    };
    // This file makes s/s.html a session page. t/t.html has no such file beside it and
    // s/other.html is not named after its folder, so the same body passes there.
    dir.write("s/s.sba", "[Workspace]\n");
    for (const Case& c : cases) {
        const std::string page = dir.write(c.file, "<html><body>" + c.body + "</body></html>");
        const TOutputCheck check = CheckOutputs(page);
        // The counts must agree before the loop pairs found and expected faults by position.
        ASSERT_EQ(check.Errors.size(), c.faults.size()) << c.file << " " << c.body << (check.Ok() ? "" : "\n" + check.Errors[0]);
        for (size_t i = 0; i < c.faults.size(); ++i)
            EXPECT_NE(check.Errors[i].find(c.faults[i]), std::string::npos) << c.file << ": " << check.Errors[i];
        // Several cases use the same path, and each should find only its own page.
        std::filesystem::remove(page);
    }
}

TEST_F(OutputCheckTest, DecodersGiveTheImageSize) {
    int w = 0, h = 0;
    ASSERT_TRUE(DecodePngFile(dir.file("r/a.png"), w, h));
    // Packs both sizes into one number, 4 wide and 3 high giving 43, which also tells swapped
    // sides apart. It works because the sizes have one digit.
    EXPECT_EQ(w * 10 + h, 43);
    ASSERT_TRUE(DecodeJpegFile(dir.file("r/b.jpeg"), w, h));
    EXPECT_EQ(w * 10 + h, 88);
    ASSERT_TRUE(DecodeGifFile(dir.file("r/dot.gif"), w, h));
    EXPECT_EQ(w * 10 + h, 11);
    // A missing file is reported by the return value and not by an exception.
    EXPECT_FALSE(DecodeGifFile(dir.file("r/none.gif"), w, h));
    ASSERT_TRUE(DecodeImageFile(dir.file("r/b.jpeg"), w, h));
    EXPECT_EQ(w * 10 + h, 88);
    // The general decoder must refuse a file that is no image, here a style sheet.
    EXPECT_FALSE(DecodeImageFile(dir.file("r/s.css"), w, h));
}

}  // namespace
}  // namespace sba
