// A-law against sox (decoding exactly, encoding within one code step) and against
// the decision levels of the standard (encoding exactly).
#include "G711.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool RunSox(const std::string& args) {
    std::string command = "sox " + args + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Position of a code on the line of levels, negative codes below zero.
int Ordinal(std::uint8_t code) {
    const int index = (code ^ 0x55) & 0x7F;
    return (code & 0x80) ? index : -index - 1;
}

// Step between decision levels of the segment a code belongs to, in 16-bit units.
int Step(std::uint8_t code) {
    const int segment = ((code ^ 0x55) & 0x70) >> 4;
    return segment == 0 ? 32 : 16 << segment;
}

TEST(G711, DecodesEveryCodeAsSoxDoes) {
    TempFolder dir;
    std::string codes(256, '\0');
    for (int c = 0; c < 256; ++c) codes[c] = static_cast<char>(c);
    dir.Write("codes.al", codes);
    ASSERT_TRUE(RunSox("-t raw -e a-law -b 8 -r 8000 -c 1 " + dir.File("codes.al") +
                       " -t raw -e signed-integer -b 16 -L -r 8000 -c 1 " + dir.File("pcm.raw")));
    const std::string pcm = dir.Read("pcm.raw");
    ASSERT_EQ(pcm.size(), 512u);
    for (int c = 0; c < 256; ++c) {
        std::int16_t expected;
        std::memcpy(&expected, pcm.data() + 2 * c, 2);
        EXPECT_EQ(ALawToLinear(static_cast<std::uint8_t>(c)), expected) << "code " << c;
    }
}

TEST(G711, EncodesEverySampleWithinOneStepOfSox) {
    TempFolder dir;
    std::vector<std::int16_t> samples(65536);
    for (int i = 0; i < 65536; ++i) samples[i] = static_cast<std::int16_t>(i - 32768);
    dir.Write("pcm.raw", std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    ASSERT_TRUE(RunSox("-t raw -e signed-integer -b 16 -L -r 8000 -c 1 " + dir.File("pcm.raw") +
                       " -t raw -e a-law -b 8 -r 8000 -c 1 " + dir.File("codes.al")));
    const std::string sox = dir.Read("codes.al");
    ASSERT_EQ(sox.size(), samples.size());
    std::vector<std::uint8_t> ours(samples.size());
    EncodeALaw(samples.data(), samples.size(), ours.data());
    int differing = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const int diff = Ordinal(ours[i]) - Ordinal(static_cast<std::uint8_t>(sox[i]));
        ASSERT_LE(std::abs(diff), 1) << "sample " << samples[i];
        differing += diff != 0;
    }
    // sox rounds where the standard truncates, so only a minority may differ.
    EXPECT_LT(differing, 65536 / 4);
}

TEST(G711, EncodesEverySampleToTheLevelBelowIt) {
    int previous = -1000;
    for (int s = -32768; s <= 32767; ++s) {
        const std::uint8_t code = LinearToALaw(static_cast<std::int16_t>(s));
        // The one's complement of a negative sample is the magnitude the levels cut.
        const int magnitude = s >= 0 ? s : -s - 1;
        const int level = std::abs(ALawToLinear(code));
        const int half = Step(code) / 2;
        ASSERT_LE(level - half, magnitude) << s;
        ASSERT_LT(magnitude, level + half) << s;
        ASSERT_EQ(s >= 0, (code & 0x80) != 0) << s;
        ASSERT_GE(Ordinal(code), previous) << s;
        previous = Ordinal(code);
    }
    EXPECT_EQ(LinearToALaw(0), 0xD5);
    EXPECT_EQ(LinearToALaw(-1), 0x55);
    EXPECT_EQ(LinearToALaw(32767), 0xAA);
    EXPECT_EQ(LinearToALaw(-32768), 0x2A);
}

TEST(G711, DecodingAnEncodedLevelGivesTheSameCode) {
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(LinearToALaw(ALawToLinear(static_cast<std::uint8_t>(c))), c) << c;
}

}  // namespace
