// The shown list and the four stored lists, driven as the main window drives
// them, without a window.
#include "filelist/source_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "filelist/list_file.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace quillora::filelist {
namespace {

using Paths = std::vector<std::string>;

// Each case starts from /x.bmp and /y.bmp. Removing index -1 or 2 leaves the list unchanged, and
// count() always equals the shown list's size.
TEST(SourceLists, OperationsOnTheShownList) {
    const struct {
        const char* what;
        std::function<void(SourceLists&)> act;
        Paths shown;
    } cases[] = {
        {"append keeps the order given, bytes unchanged",
         [](SourceLists& l) {
             l.append(Paths{"/b/\xE9.bmp", "/a.bmp"});
         },
         {"/x.bmp", "/y.bmp", "/b/\xE9.bmp", "/a.bmp"}},
        {"append of nothing", [](SourceLists& l) { l.append(Paths{}); }, {"/x.bmp", "/y.bmp"}},
        {"remove the first", [](SourceLists& l) { l.remove(0); }, {"/y.bmp"}},
        {"remove the last", [](SourceLists& l) { l.remove(1); }, {"/x.bmp"}},
        {"remove without a selection", [](SourceLists& l) { l.remove(-1); }, {"/x.bmp", "/y.bmp"}},
        {"remove past the end", [](SourceLists& l) { l.remove(2); }, {"/x.bmp", "/y.bmp"}},
        {"clear", [](SourceLists& l) { l.clear(); }, {}},
        {"clear all", [](SourceLists& l) { l.clear_all(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SourceLists lists;
        lists.append(Paths{"/x.bmp", "/y.bmp"});
        c.act(lists);
        EXPECT_EQ(lists.shown(), c.shown);
        EXPECT_EQ(lists.count(), c.shown.size());
    }
}

// Outside 0 to count() - 1, path_at gives an empty string.
TEST(SourceLists, PathAtGivesNothingOutsideTheList) {
    SourceLists lists;
    lists.append(Paths{"/a.bmp", "/b.bmp"});
    EXPECT_EQ(lists.path_at(0), "/a.bmp");
    EXPECT_EQ(lists.path_at(1), "/b.bmp");
    EXPECT_EQ(lists.path_at(-1), "");
    EXPECT_EQ(lists.path_at(2), "");
}

// store copies the shown list into the mode's slot and leaves the list shown. enter returns that
// mode's stored list and empties the shown list. The caller must append the returned paths itself.
TEST(SourceLists, EachModeKeepsItsListAcrossSwitches) {
    SourceLists lists;
    // Mode 0 is shown with two paths; switching to mode 2 and back.
    lists.append(Paths{"/a.bmp", "/b.bmp"});
    lists.store(Mode::BmpToJpeg);
    EXPECT_EQ(lists.shown(), (Paths{"/a.bmp", "/b.bmp"}));  // shown until a mode is entered
    EXPECT_TRUE(lists.enter(Mode::IcoToBmp).empty());
    EXPECT_EQ(lists.count(), 0u);
    lists.append(Paths{"/c.ico"});
    lists.store(Mode::IcoToBmp);
    const auto back = lists.enter(Mode::BmpToJpeg);
    EXPECT_EQ(Paths(back.begin(), back.end()), (Paths{"/a.bmp", "/b.bmp"}));
    EXPECT_EQ(lists.count(), 0u);  // the caller hands the stored list back
    lists.append(back);
    EXPECT_EQ(lists.shown(), (Paths{"/a.bmp", "/b.bmp"}));
    EXPECT_EQ(lists.stored(Mode::IcoToBmp), Paths{"/c.ico"});
    EXPECT_TRUE(lists.stored(Mode::JpegToBmp).empty());

    // Storing again replaces what the mode kept; a new conversion empties all.
    lists.remove(0);
    lists.store(Mode::BmpToJpeg);
    EXPECT_EQ(lists.stored(Mode::BmpToJpeg), Paths{"/b.bmp"});
    lists.clear_all();
    for (int m = 0; m < kModeCount; ++m)
        EXPECT_TRUE(lists.stored(static_cast<Mode>(m)).empty()) << m;
}

// The saved file reloads with the same mode and paths. A path containing a line break makes save
// fail, and the shown list keeps all 3 paths.
TEST(SourceLists, SaveWritesTheShownListAndAFailureChangesNothing) {
    testing::TempDir dir;
    SourceLists lists;
    lists.append(Paths{"/a.ico", "/b.ico"});
    lists.save(dir.file("l.lai"), Mode::IcoToJpeg);
    const ListFile back = load_list_file(dir.file("l.lai"));
    EXPECT_EQ(back.mode, Mode::IcoToJpeg);
    EXPECT_EQ(back.paths, lists.shown());

    lists.append(Paths{"/with\nbreak.ico"});
    EXPECT_NE(testing::failure_of([&] { lists.save(dir.file("m.lai"), Mode::IcoToJpeg); }),
              "(no failure)");
    EXPECT_EQ(lists.count(), 3u);
}

}  // namespace
}  // namespace quillora::filelist
