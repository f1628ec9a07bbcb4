/*
 * Tests how colour values and their text forms in the settings convert into each other. Each named
 * colour has exactly one name, and reading a name ignores letter case. Any other value is written
 * as '$' followed by eight upper-case hex digits. Reading also accepts short hex and signed 32-bit
 * decimal, and any other text fails with one fixed message. The last test reads colours through a
 * SettingsStore backed by a REGEDIT4 file in a temporary folder and writes each result back as
 * text.
 */
#include "settings/colour_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quillora::settings {
namespace {

using quillora::testing::TempDir;

// Every settings file written by these tests starts with this header, and each case appends its
// own value line after it, ending in a newline.
const std::string kHead = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillora\\Config]\n";

TEST(ColourText, EveryNameRoundTrips) {
    auto named = named_colours();
    // The size of the name table is pinned, so adding or removing a name fails here before any
    // other check.
    ASSERT_EQ(named.size(), 52u);
    std::set<Colour> values;
    std::set<std::string> lower_names;
    for (const auto& c : named) {
        // insert().second is false for a repeated value, so no two names may share one value;
        // colour_to_text could otherwise return only one of them.
        EXPECT_TRUE(values.insert(c.value).second) << c.name << " has a value already named";
        std::string lower(c.name);
        for (auto& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Names must also differ once lower-cased, because reading ignores case and "clRed" and
        // "clred" would otherwise read as the same name.
        EXPECT_TRUE(lower_names.insert(lower).second) << c.name;
        EXPECT_EQ(colour_to_text(c.value), c.name);
        EXPECT_EQ(text_to_colour(c.name), c.value) << c.name;
        EXPECT_EQ(text_to_colour(lower), c.value) << lower;
        EXPECT_EQ(text_to_colour(colour_to_text(c.value)), c.value) << c.name;
    }
}

TEST(ColourText, NamedValues) {
    struct Case {
        const char* name;
        Colour value;
    };
    // Plain colours keep red in the low byte, so clRed is 0x0000FF and clBlue is 0xFF0000. Values
    // with the high byte set to 0xFF, and the two special values below, are named too.
    const std::vector<Case> cases = {
        {"clBlack", 0x000000},
        {"clRed", 0x0000FF},
        {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},
        {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},
        {"clMedGray", 0xA4A0A0},
        {"clScrollBar", 0xFF000000},
        {"clInfoBk", 0xFF000018},
        {"clHotLight", 0xFF00001A},
        {"clMenuBar", 0xFF00001E},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
        {"clGradientInactiveCaption", 0xFF00001C},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_to_colour(c.name), c.value) << c.name;
        EXPECT_EQ(colour_to_text(c.value), c.name);
    }
    EXPECT_EQ(kRed, text_to_colour("clRed"));
    EXPECT_EQ(kYellow, text_to_colour("clYellow"));
}

TEST(ColourText, OtherColoursAreDollarAndEightHexDigits) {
    struct Case {
        Colour value;
        const char* text;
    };
    // Any value without a name, whatever its high byte, prints as '$' and exactly eight upper-case
    // hex digits: 0x563412 becomes "$00563412" and reads back unchanged.
    const std::vector<Case> cases = {
        {0x00563412, "$00563412"}, {0x00000001, "$00000001"}, {0x00ABCDEF, "$00ABCDEF"},
        {0xFF000019, "$FF000019"},  // system colour 25 has no name
        {0xFF00001F, "$FF00001F"}, {0xFFFFFFFF, "$FFFFFFFF"}, {0x1FFFFFFE, "$1FFFFFFE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colour_to_text(c.value), c.text);
        EXPECT_EQ(text_to_colour(c.text), c.value) << c.text;
    }
}

TEST(ColourText, ReadingAcceptsNamesAndIntegers) {
    struct Case {
        const char* text;
        Colour value;
    };
    // Reading accepts a name in any case, '$' hex in either case with fewer than eight digits, and
    // decimal with an optional sign and leading zeros within the signed 32-bit range. Negative
    // numbers wrap, so "-1" gives 0xFFFFFFFF. 536870912 is 0x20000000, the same value as
    // clDefault.
    const std::vector<Case> cases = {
        {"clred", 0xFF},
        {"CLRED", 0xFF},
        {"$000000FF", 0xFF},
        {"$ff", 0xFF},
        {"255", 0xFF},
        {"+255", 0xFF},
        {"0255", 0xFF},
        {"0", 0},
        {"-1", 0xFFFFFFFF},
        {"2147483647", 0x7FFFFFFF},
        {"-2147483648", 0x80000000},
        {"$FFFFFFFF", 0xFFFFFFFF},
        {"536870912", kColourDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_to_colour(c.text), c.value) << c.text;
}

TEST(ColourText, BadTextFailsWithTheConversionMessage) {
    // Surrounding spaces, a "0x" prefix, a fraction and trailing letters are all rejected. '$'
    // needs one to eight unsigned hex digits. Decimal text must fit a signed 32-bit value, so
    // "4294967295" fails even though "$FFFFFFFF" reads.
    const std::vector<std::string> bad = {
        "",    "red",  "clRedd", "cl Red",     " clRed",      "clRed ",     "$",     "$100000000",
        "$-1", "0x10", "1.5",    "2147483648", "-2147483649", "4294967295", "12abc", "$G0",
    };
    for (const auto& text : bad) {
        // parse_colour reports failure as an empty optional, while text_to_colour throws Error for
        // the same text.
        EXPECT_FALSE(parse_colour(text).has_value()) << text;
        try {
            text_to_colour(text);
            ADD_FAILURE() << text << ": no failure";
        } catch (const Error& e) {
            // The message quotes the text exactly as it was given, even when the text is empty.
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

// A colour setting: empty or absent keeps the current colour; the stored
// forms of red all read as red; writing red back stores its name.
TEST(ColourText, ColourSettings) {
    struct Case {
        std::string line;
        Colour read;
    };
    // Each case replaces the file's only value line, and read_colour receives 0x123456 as the
    // current colour, so the cases that keep the current colour expect 0x123456.
    const std::vector<Case> cases = {
        {"\"ListCor1\"=\"clred\"", kRed},
        {"\"ListCor1\"=\"$000000FF\"", kRed},
        {"\"ListCor1\"=\"255\"", kRed},
        {"\"ListCor1\"=\"clDefault\"", kColourDefault},
        {"\"ListCor1\"=\"\"", 0x123456},            // empty: unchanged
        {"\"Other\"=\"clBlue\"", 0x123456},         // absent: unchanged
        {"\"ListCor1\"=dword:000000ff", 0x123456},  // not a text: reads as empty
    };
    TempDir dir;
    SettingsStore store(dir.file("Config.reg"));
    for (const auto& c : cases) {
        dir.write("Config.reg", kHead + c.line + "\n");
        const Colour colour = read_colour(store, kListCor1, 0x123456);
        EXPECT_EQ(colour, c.read) << c.line;
        // The next round's dir.write replaces the file, so every case starts again from its own
        // line only.
        store.write_text("ListCor1", colour_to_text(colour));
    }
    // Reading "clred" and writing the result back stores the name in the table's own case,
    // "clRed".
    dir.write("Config.reg", kHead + "\"ListCor1\"=\"clred\"\n");
    store.write_text("ListCor1", colour_to_text(read_colour(store, kListCor1, kYellow)));
    EXPECT_EQ(store.read_text("ListCor1"), "clRed");

    // Text that is neither a name nor a number makes read_colour throw the conversion message; it
    // does not fall back to the colour it was given.
    dir.write("Config.reg", kHead + "\"ListCor2\"=\"rosa\"\n");
    try {
        read_colour(store, kListCor2, kYellow);
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'rosa' is not a valid integer value");
    }
}

}  // namespace
}  // namespace quillora::settings
