// The words the other programs of the suite are started with, and the password
// file that stands for the password on their command lines.
#include "ProgramLauncher.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(ProgramLauncherTest, PandrelAndCorvathWords) {
    EXPECT_EQ(CProgramLauncher::PandrelArgs("10.1.1.1 8080 /rule  ", "ann", "@/tmp/p"),
              (Words {"10.1.1.1", "8080", "/rule", "ann", "@/tmp/p"}));
    EXPECT_EQ(CProgramLauncher::CorvathArgs("10.1.1.1 8080 /rule", "http://d/", "ann", "@/tmp/p"),
              (Words {"10.1.1.1", "8080", "/rule", "http://d/", "ann", "@/tmp/p"}));
    // An empty setting: no words at all, not even the user.
    EXPECT_TRUE(CProgramLauncher::PandrelArgs("", "ann", "@/tmp/p").empty());
    EXPECT_TRUE(CProgramLauncher::CorvathArgs("  ", "http://d/", "ann", "@/tmp/p").empty());
    // A user name with blanks stays one word.
    EXPECT_EQ(CProgramLauncher::PandrelArgs("h 1 /p", "a b; rm -rf", "@f").at(3), "a b; rm -rf");
}

TEST(ProgramLauncherTest, LoginExeFields) {
    Words args;
    ASSERT_TRUE(CProgramLauncher::LoginExeArgs("u", "@/tmp/p", {"A", "B"}, args));
    EXPECT_EQ(args, (Words {"login.exe", "u,@/tmp/p,config.dat,A|B|AppRun"}));
    ASSERT_TRUE(CProgramLauncher::LoginExeArgs("u", "@/tmp/p", {}, args));
    EXPECT_EQ(args.at(1), "u,@/tmp/p,config.dat,AppRun");
    // A separator inside a field would shift the fields: refused.
    EXPECT_FALSE(CProgramLauncher::LoginExeArgs("u,x", "@/tmp/p", {}, args));
    EXPECT_FALSE(CProgramLauncher::LoginExeArgs("u", "@/tmp/p", {"A|B"}, args));
    EXPECT_TRUE(args.empty());
    // No fixed buffer: many long rights are all passed.
    Words rights(200, std::string(20, 'R'));
    ASSERT_TRUE(CProgramLauncher::LoginExeArgs("u", "@/tmp/p", rights, args));
    EXPECT_GT(args.at(1).size(), 4000u);
}

TEST(ProgramLauncherTest, QuillonMainIsPreferred) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/";
    EXPECT_EQ(CProgramLauncher::QuillonPath(dir), dir + "Quillon.exe");
    std::ofstream(dir + "QuillonMain").put('x');
    EXPECT_EQ(CProgramLauncher::QuillonPath(dir), dir + "QuillonMain.exe");
}

TEST(ProgramLauncherTest, PasswordFileIsTheOwnersAloneAndGoes) {
    std::string path;
    {
        CProgramLauncher launcher;
        const std::string ref = launcher.MakePasswordRef("p a,s|s");
        ASSERT_GT(ref.size(), 2u);
        ASSERT_EQ(ref[0], '@');
        path = ref.substr(1);
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "p a,s|s");
        // Files younger than the age stay; a sweep of everything removes them.
        launcher.Sweep(std::chrono::seconds(60));
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
}
