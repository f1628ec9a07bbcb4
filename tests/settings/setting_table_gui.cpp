// The settings table is the one list of the program's values: the options
// dialog writes every value of it, each with the type the table gives, and
// nothing else.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "settings/frm_config.h"
#include "settings/setting_table.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quillora {
namespace {

TEST(SettingTable, TheOptionsDialogWritesEveryValueWithItsType) {
    testing::TempDir dir;
    settings::SettingsStore store(dir.file("Config.reg"));
    Tform_config dialog;
    dialog.write_settings(store);

    std::map<std::string, std::uint32_t> written;
    for (const settings::Value& value : store.read_values())
        written[value.name] = value.type;
    ASSERT_EQ(written.size(), settings::kSettings.size());
    for (const settings::Setting& setting : settings::kSettings) {
        SCOPED_TRACE(std::string(setting.name));
        ASSERT_TRUE(written.count(std::string(setting.name)));
        EXPECT_EQ(written[std::string(setting.name)], setting.type == settings::SettingType::Flag
                                                          ? settings::kRegDword
                                                          : settings::kRegSz);
    }
}

}  // namespace
}  // namespace quillora
