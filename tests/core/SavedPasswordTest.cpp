/*
 * Checks how a password is turned into a stored text and back with a secret kept in a key file.
 * Protect and Unprotect work with the file SetKeyFile named last, a static setting, so the fixture
 * names one in its own temporary folder before a test and sets it again afterwards. Unprotect
 * gives plain text back unchanged and answers an empty string for a protected value it cannot
 * open, so a caller sees no separate error.
 */
#include "SavedPassword.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

class SavedPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { CSavedPassword::SetKeyFile(m_dir.File("keys/password.key")); }
    void TearDown() override { CSavedPassword::SetKeyFile(""); }
    TempFolder m_dir;
};

TEST_F(SavedPasswordTest, ProtectedValuesRoundTripAndHideThePassword) {
    for (const std::string& password : std::vector<std::string> {"a", "s3cret!", "密码123", std::string(100, 'x')}) {
        std::string stored = CSavedPassword::Protect(password);
        EXPECT_TRUE(CSavedPassword::IsProtected(stored));
        // One or two characters can turn up in the stored text by chance.
        if (password.size() > 2) {
            EXPECT_EQ(stored.find(password), std::string::npos);
        }
        EXPECT_EQ(CSavedPassword::Unprotect(stored), password);
        EXPECT_NE(CSavedPassword::Protect(password), stored);  // a fresh nonce each time
    }
    EXPECT_EQ(CSavedPassword::Protect(""), "");
    auto perms = fs::status(m_dir.File("keys/password.key")).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);  // the user's own
}

TEST_F(SavedPasswordTest, PlainValuesAreTakenAsTheyAre) {
    EXPECT_EQ(CSavedPassword::Unprotect("plain"), "plain");
    EXPECT_EQ(CSavedPassword::Unprotect(""), "");
}

TEST_F(SavedPasswordTest, ForeignOrDamagedValuesReadAsNoPassword) {
    std::string stored = CSavedPassword::Protect("s3cret!");
    std::string damaged = stored;
    // The last character becomes 1 if it was 0 and 0 otherwise, so it is sure to change.
    damaged[damaged.size() - 1] = damaged.back() == '0' ? '1' : '0';
    EXPECT_EQ(CSavedPassword::Unprotect(damaged), "");
    EXPECT_EQ(CSavedPassword::Unprotect("enc1:zz"), "");
    CSavedPassword::SetKeyFile(m_dir.File("other.key"));  // another user's secret
    CSavedPassword::Protect("x");
    EXPECT_EQ(CSavedPassword::Unprotect(stored), "");
}
