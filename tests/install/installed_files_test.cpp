// The files `cmake --install` puts under a prefix (the test's own, ES_INSTALL_PREFIX): each one
// where desktops, menus, software centres and man look for it, and the desktop entry, the icon,
// the metadata and the program naming each other as they must. The validators of the desktop
// entry and the metadata run beside these tests, as tests of their own.
#include "tests/install/install_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

const std::string Prefix = ES_INSTALL_PREFIX;
const std::string AppId = ES_APP_ID;

} // namespace

TEST(InstalledFiles, EachFileIsWhereTheDesktopLooksForIt) {
    const std::string files[] = {
        "bin/empty-streets",
        "share/applications/" + AppId + ".desktop",
        "share/metainfo/" + AppId + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + AppId + ".svg",
        "share/icons/hicolor/48x48/apps/" + AppId + ".png",
        "share/icons/hicolor/256x256/apps/" + AppId + ".png",
        "share/man/man6/empty-streets.6.gz",
        "share/doc/empty-streets/copyright",
        "share/doc/empty-streets/changelog.gz",
    };
    for (const std::string& file : files)
        EXPECT_TRUE(std::filesystem::is_regular_file(Prefix + "/" + file)) << file;
    EXPECT_EQ(access((Prefix + "/bin/empty-streets").c_str(), X_OK), 0);

    // Each PNG is drawn at the size of the folder it is in.
    for (int size : {48, 256}) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        PngSize png =
            png_size(Prefix + "/share/icons/hicolor/" + folder + "/apps/" + AppId + ".png");
        EXPECT_EQ(png.width, size) << folder;
        EXPECT_EQ(png.height, size) << folder;
    }
}

// The menu starts the program by the name it is installed under and shows the installed icon; the
// software centre finds the menu entry and the program through the metadata, whose newest release
// is the version the program reports.
TEST(InstalledFiles, TheEntryTheIconTheMetadataAndTheProgramNameEachOther) {
    std::string entry = read_file(Prefix + "/share/applications/" + AppId + ".desktop");
    EXPECT_EQ(desktop_entry_value(entry, "Exec"), "empty-streets");
    EXPECT_EQ(desktop_entry_value(entry, "Icon"), AppId);
    EXPECT_EQ(desktop_entry_value(entry, "Categories"), "Game;AdventureGame;");
    EXPECT_EQ(desktop_entry_value(entry, "Terminal"), "false");

    std::string metainfo = read_file(Prefix + "/share/metainfo/" + AppId + ".metainfo.xml");
    EXPECT_EQ(xml_element_text(metainfo, "id"), AppId);
    EXPECT_EQ(xml_element_text(metainfo, "launchable"), AppId + ".desktop");
    EXPECT_EQ(xml_element_text(metainfo, "binary"), "empty-streets");
    EXPECT_EQ(xml_attribute(metainfo, "release", "version"), ES_VERSION);
    EXPECT_FALSE(xml_element_text(metainfo, "caption").empty());
    EXPECT_NE(metainfo.find("<content_rating"), std::string::npos);

    std::string changelog = command_output("gzip -dc '" + Prefix +
                                           "/share/doc/empty-streets/changelog.gz' | head -n 1");
    EXPECT_EQ(changelog.rfind(std::string("empty-streets (") + ES_VERSION + ")", 0), 0u)
        << changelog;
    std::string manual = command_output("gzip -dc '" + Prefix +
                                        "/share/man/man6/empty-streets.6.gz' | grep '^\\.SH'");
    EXPECT_EQ(manual, ".SH NAME\n.SH SYNOPSIS\n.SH DESCRIPTION\n.SH OPTIONS\n.SH KEYS\n"
                      ".SH ENVIRONMENT\n.SH EXIT STATUS\n");
}
