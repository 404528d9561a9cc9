// Build step: writes the template analysis databases loader.mdb and loader2.mdb from the schema source.
//   make_templates <schema source> <output folder>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AdoConnection.h"
#include "SchemaScript.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_templates <schema source> <output folder>\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path schema = argv[1];
    const fs::path outDir = argv[2];
    try {
        std::ifstream in(schema, std::ios::binary);
        if (!in) {
            std::cerr << "make_templates: cannot read " << schema << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        fs::create_directories(outDir);
        const fs::path work = outDir / "loader.mdb.tmp";
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work.string() + suffix);
        sba::CreateSqliteDatabaseFile(work.string());
        {
            sba::TAdoConnection c;
            c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + work.string());
            c.Open();
            sba::RunSchemaScript(c, text.str());
            c.Close();
        }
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
