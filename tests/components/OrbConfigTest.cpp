#include "components/OrbConfig.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "components/AsUser.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// Each test gets its own XDG_CONFIG_HOME.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("velmora-settings-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    FamilySettings = TFamilySettings();
    fs::remove_all(home_);
  }
  fs::path File() const { return home_ / "Brakwater" / "Orbis 6.ini"; }
  void Write(const std::string& content) const {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << content;
  }
  static void ExpectDefaults() {
    const TFamilySettings d;
    const TFamilySettings& s = FamilySettings;
    EXPECT_EQ(s.AutoInfoOpen, d.AutoInfoOpen);
    EXPECT_EQ(s.AutoInfoSave, d.AutoInfoSave);
    EXPECT_EQ(s.DefaultUser, "");
    EXPECT_EQ(s.DefaultDepartment, "");
    EXPECT_FALSE(s.TempPath.empty());
    EXPECT_EQ(s.DefaultLineWidth, 2);
    EXPECT_EQ(s.DefaultGridMode, 0);
    EXPECT_EQ(s.DefaultFloatWidth, 16);
    EXPECT_EQ(s.DefaultFloatPrecision, 12);
    EXPECT_EQ(s.DefaultFloatNotation, 0);
    EXPECT_TRUE(s.TooltipHelp);
    EXPECT_FALSE(s.CreateBakFiles);
    EXPECT_EQ(s.DefaultColors, d.DefaultColors);
  }
  fs::path home_;
};

TEST_F(Settings, DefaultColours) {
  const std::array<uint32_t, 16> expected = {0,        16711680, 8388736,  32768,   8421376, 128,
                                             255,      32896,    65535,    8388608, 8421504, 65280,
                                             16776960, 16711935, 12632256, 16777215};
  EXPECT_EQ(TFamilySettings().DefaultColors, expected);
}

// Loading writes nothing: no file, no folder, nothing where a dangling link points.
TEST_F(Settings, MissingFileGivesDefaultsAndNothingIsCreated) {
  FamilySettings.DefaultFloatWidth = 99;
  LoadFamilySettings();
  ExpectDefaults();
  EXPECT_FALSE(fs::exists(File().parent_path()));
  fs::create_directories(File().parent_path());
  fs::create_symlink(home_ / "elsewhere.ini", File());
  LoadFamilySettings();
  ExpectDefaults();
  EXPECT_FALSE(fs::exists(home_ / "elsewhere.ini"));
}

TEST_F(Settings, ValuesAndTextForms) {
  Write(
      "[General Settings]\n"
      "Auto Info Open=1\n"
      "Auto Info Save=0\n"
      "Create Bak Files=2\n"
      "Tooltip Help=abc\n"
      "Default User=Erika Mustermann\n"
      "Default Department=Regelungstechnik\n"
      "Temp Path=/var/tmp/\n"
      "Default Line Width=300\n"
      "Default Grid Mode=-1\n"
      "Default Float Width=0x14\n"
      "Default Float Precision=abc\n"
      "Default Float Notation=2\n"
      "Default Color 0=0xFF\n"
      "Default Color 15=12\n"
      "default color 3 = 7\n"
      "[Other]\n"
      "Default Float Notation=1\n");
  LoadFamilySettings();
  const TFamilySettings& s = FamilySettings;
  EXPECT_TRUE(s.AutoInfoOpen);
  EXPECT_FALSE(s.AutoInfoSave);
  EXPECT_TRUE(s.CreateBakFiles);
  EXPECT_TRUE(s.TooltipHelp);
  EXPECT_EQ(s.DefaultUser, "Erika Mustermann");
  EXPECT_EQ(s.DefaultDepartment, "Regelungstechnik");
  EXPECT_EQ(s.TempPath, "/var/tmp/");
  EXPECT_EQ(s.DefaultLineWidth, 44);
  EXPECT_EQ(s.DefaultGridMode, 255);
  EXPECT_EQ(s.DefaultFloatWidth, 20);
  EXPECT_EQ(s.DefaultFloatPrecision, 12);
  EXPECT_EQ(s.DefaultFloatNotation, 2);
  EXPECT_EQ(s.DefaultColors[0], 255u);
  EXPECT_EQ(s.DefaultColors[3], 7u);
  EXPECT_EQ(s.DefaultColors[15], 12u);
  EXPECT_EQ(s.DefaultColors[1], 16711680u);
}

TEST_F(Settings, MalformedFilesGiveDefaults) {
  std::string garbage(64 * 1024, '\0');
  std::mt19937 random(12345);
  for (char& c : garbage) c = static_cast<char>(random());
  const std::string cases[] = {
      "",
      "no section at all\n=\n[",
      "[General Settings\nDefault Float Width=3\n",
      "[General Settings]\nDefault Float Width=" + std::string(1 << 20, '7') + "\n",
      "[General Settings]\nDefault User=" + std::string(1 << 20, 'x'),
      "[General Settings]\nDefault Float Width=99999999999\nDefault Line Width=0x\n",
      garbage,
  };
  for (const std::string& content : cases) {
    Write(content);
    LoadFamilySettings();
    SCOPED_TRACE(content.substr(0, 40));
    ExpectDefaults();
  }
}

TEST_F(Settings, ValuesAfterAnOverlongLineAreRead) {
  Write("[General Settings]\nDefault User=" + std::string(20000, 'x') +
        "\nDefault Float Width=8\n");
  LoadFamilySettings();
  EXPECT_EQ(FamilySettings.DefaultUser, "");
  EXPECT_EQ(FamilySettings.DefaultFloatWidth, 8);
}

// Only the start of a huge file is read (a sparse one costs nothing to make),
// up to its last whole line within the bound; a FIFO does not wait for a writer.
TEST_F(Settings, OnlyTheStartOfAHugeFileIsRead) {
  const std::string start = "[General Settings]\nDefault Float Width=8\nDefault User=";
  Write(start + std::string(kMaxSettingsBytes - start.size() - 10, 'x') +
        "\nDefault Line Width=5\n");  // the second line crosses the bound
  LoadFamilySettings();
  EXPECT_TRUE(FamilySettingsCut());
  EXPECT_EQ(FamilySettings.DefaultFloatWidth, 8);
  EXPECT_EQ(FamilySettings.DefaultLineWidth, 2);

  Write("[General Settings]\nDefault Float Width=8\n");
  fs::resize_file(File(), 3ull << 30);
  LoadFamilySettings();
  EXPECT_TRUE(FamilySettingsCut());
  EXPECT_EQ(FamilySettings.DefaultFloatWidth, 8);

  Write("[General Settings]\nDefault Float Width=8\n");
  LoadFamilySettings();
  EXPECT_FALSE(FamilySettingsCut());
  fs::remove(File());
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  LoadFamilySettings();
  ExpectDefaults();
}

TEST_F(Settings, DirectoryOrUnreadableFileGivesDefaults) {
  fs::create_directories(File());
  LoadFamilySettings();
  ExpectDefaults();
  EXPECT_TRUE(fs::is_directory(File()));
  fs::remove(File());

  // Permission bits do not stop root: as root the file is read as nobody.
  Write("[General Settings]\nDefault Float Width=8\n");
  fs::permissions(File(), fs::perms::none);
  orb::testing::ExpectAsUser([] {
    LoadFamilySettings();
    return FamilySettings.DefaultFloatWidth == TFamilySettings().DefaultFloatWidth;
  });
}

// Settings that cannot be opened by anyone, root included: a link to itself,
// and a file where the folder "Brakwater" should be.
TEST_F(Settings, SettingsNoOneCanOpenGiveDefaults) {
  fs::create_directories(File().parent_path());
  fs::create_symlink(File(), File());
  LoadFamilySettings();
  ExpectDefaults();
  fs::remove_all(File().parent_path());
  std::ofstream(File().parent_path()) << "[General Settings]\nDefault Float Width=8\n";
  LoadFamilySettings();
  ExpectDefaults();
  EXPECT_TRUE(fs::is_regular_file(File().parent_path()));
}

TEST_F(Settings, NoConfigFolderAtAll) {
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  unsetenv("HOME");
  EXPECT_EQ(FamilySettingsPath(), "");
  LoadFamilySettings();
  ExpectDefaults();
  if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
  setenv("HOME", home_.c_str(), 1);
  EXPECT_EQ(FamilySettingsPath(), home_.string() + "/.config/Brakwater/Orbis 6.ini");
  if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace orb
