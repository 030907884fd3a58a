// The folders of src/ are layers, and an include may only reach down: a
// folder includes its own headers and those of the layers below it, never
// one of its own rank or above. So no folder is both bottom and top, and
// the folders' include graph has no cycle. A new folder must take its
// place in the table below before it builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the ground up. platform is the edge to the system; records holds
// the tables, the columns and the text files' format described once, and
// the rule of a kept value, so that the loader, the typed input and the
// database all find them; console and saving sit on the system's edge.
// resume is the reading half of the text files (the loader, select.txt's
// content, what a resumed run knows of its files), below store, where the
// two stores of text files write them beside the database's store: the
// screens see only the seam of store.h.
const std::map<std::string, int> rank_of = {
    {"platform", 0},                                       //
    {"records", 1},        {"console", 1}, {"saving", 1},  //
    {"screens", 2},        {"resume", 2},                  //
    {"store", 3},                                          //
    {"record_screens", 4},                                 //
    {"students", 5},       {"courses", 5},                 //
    {"selection", 6},      {"menus", 6},   {"command_line", 6}, {"app", 7},
};

struct Include {
  std::string file;    // the including file, relative to src/
  std::string folder;  // the folder it includes from
};

// Every include of the form "folder/header" in the files under src/.
std::vector<Include> includes_under(const fs::path& src) {
  std::vector<Include> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      std::string target = line.substr(10, line.find('"', 10) - 10);
      std::size_t slash = target.find('/');
      if (slash == std::string::npos) continue;
      found.push_back({fs::relative(e.path(), src).string(), target.substr(0, slash)});
    }
  }
  return found;
}

TEST(Layers, EveryIncludeReachesDown) {
  const fs::path src = COURSE_SELECT_SOURCE_DIR;
  std::vector<Include> includes = includes_under(src);
  ASSERT_GT(includes.size(), 50u) << "no sources found under " << src;
  for (const fs::directory_entry& e : fs::directory_iterator(src)) {
    if (e.is_directory()) {
      EXPECT_TRUE(rank_of.contains(e.path().filename().string()))
          << e.path().filename() << " has no place among the layers";
    }
  }
  for (const Include& inc : includes) {
    std::string folder = fs::path(inc.file).begin()->string();
    if (inc.folder == folder || !rank_of.contains(folder)) continue;
    ASSERT_TRUE(rank_of.contains(inc.folder)) << inc.file << " includes from " << inc.folder;
    EXPECT_LT(rank_of.at(inc.folder), rank_of.at(folder))
        << inc.file << " includes from " << inc.folder << ", which is not below " << folder;
  }
}

}  // namespace
