/*
 * Runs DES on single blocks of 8 bytes, with the direction fixed when the object is made. The
 * constructor spreads the key into two words for each of the 16 rounds, and ProcessBlock combines
 * them with lookup tables that stand ready from compile time. Decryption differs only in the order
 * in which the round keys are stored, so ProcessBlock needs no direction. Bytes are packed with
 * the first as the most significant, matching the bit numbers of the tables.
 */
#include "DesBlock.h"

#include <cstring>

namespace {

// The tables of FIPS 46-3, bit 1 being the most significant.
constexpr int kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                     62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                     57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                     61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const int kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                      35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                      46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Numbers 1 to 28 pick from C and 29 to 56 from D, as the two are joined in the constructor.
const int kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                      26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                      51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr unsigned char kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5, 10, 3, 13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1, 5, 8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1, 3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9, 14, 11, 2, 12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9, 12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9, 10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5, 11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1, 7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9, 7,  5,  10, 6, 1, 13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1, 4,  11, 13, 12, 3, 7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Lookup tables made from the standard's tables as the program is compiled: the
// S-boxes merged with the permutation P, and the initial and final permutations one
// input byte at a time. (Made at the first use they cost the first login about a
// third of a millisecond on the interface thread.)
struct Tables {
    std::uint32_t sp[8][64] {};
    std::uint64_t ip[8][256] {};
    std::uint64_t fp[8][256] {};

    constexpr Tables() {
        for (int box = 0; box < 8; ++box)
            for (int v = 0; v < 64; ++v) {
                // The outer two of the six bits choose the row and the middle four the column: v =
                // 37 (100101) gives row 3, column 2.
                int row = ((v >> 4) & 2) | (v & 1);
                int col = (v >> 1) & 0xF;
                // Box 0 fills the top four bits and box 7 the lowest four, as P expects. For box 0
                // and v = 37 the value 8 becomes 0x80000000, and P moves that bit to 0x00800000.
                // No two boxes share an output bit, so ProcessBlock can join them with OR.
                std::uint32_t pre = std::uint32_t(kS[box][row * 16 + col]) << (28 - 4 * box);
                std::uint32_t out = 0;
                for (int j = 0; j < 32; ++j)
                    if (pre & (0x80000000u >> (kP[j] - 1))) out |= 0x80000000u >> j;
                sp[box][v] = out;
            }
        int fpTable[64] {};
        // Inverts kIP: its first entry sends input bit 58 to place 1, so the final permutation
        // sends bit 1 back to place 58.
        for (int j = 0; j < 64; ++j) fpTable[kIP[j] - 1] = j + 1;
        BuildPermutation(kIP, ip);
        BuildPermutation(fpTable, fp);
    }
    // Each input bit's place in the output is found once; an entry is the union of
    // the places of the bits set in its byte.
    static constexpr void BuildPermutation(const int* perm, std::uint64_t (&table)[8][256]) {
        std::uint64_t place[64] {};  // by input bit, 0 = most significant
        // For kIP, input bit 58 goes to the top bit. It is bit 1 of byte 7 (57 = 7 * 8 + 1), so
        // table[7][0x40] becomes 0x8000000000000000.
        for (int j = 0; j < 64; ++j) place[perm[j] - 1] |= 0x8000000000000000ull >> j;
        for (int byte = 0; byte < 8; ++byte)
            for (int v = 0; v < 256; ++v) {
                std::uint64_t out = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (v & (0x80 >> bit)) out |= place[byte * 8 + bit];
                table[byte][v] = out;
            }
    }
};

constexpr Tables kTables;

const Tables& GetTables() { return kTables; }

std::uint64_t Permute(const std::uint64_t (&table)[8][256], std::uint64_t in) {
    // Each input byte adds only its own bits' places, so eight look-ups joined with OR give the
    // whole permutation.
    return table[0][in >> 56] | table[1][(in >> 48) & 0xFF] | table[2][(in >> 40) & 0xFF] |
           table[3][(in >> 32) & 0xFF] | table[4][(in >> 24) & 0xFF] | table[5][(in >> 16) & 0xFF] |
           table[6][(in >> 8) & 0xFF] | table[7][in & 0xFF];
}

// n must lie between 1 and 31; with 0 the right shift would be by 32, which is undefined for this
// type.
inline std::uint32_t Rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Key material must not outlive its use; a volatile store is not optimised away.
void Wipe(void* p, std::size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

}  // namespace

CDesBlock::CDesBlock(const BYTE key[8], bool encrypt) {
    m_pKeySchedule = new DWORD[m_nKeyWords];
    // Scratch: the key bits, C and D, and the 16 subkeys of 48 bits.
    struct Scratch {
        std::uint64_t key;
        std::uint32_t c, d;
        std::uint64_t sub[16];
    } s {};
    s.key = 0;
    // Bits 8, 16 and so on up to 64 do not occur in kPC1, so the lowest bit of each key byte has
    // no effect on the schedule.
    for (int i = 0; i < 8; ++i) s.key = (s.key << 8) | key[i];
    for (int j = 0; j < 28; ++j) {
        if (s.key & (0x8000000000000000ull >> (kPC1[j] - 1))) s.c |= 1u << (27 - j);
        if (s.key & (0x8000000000000000ull >> (kPC1[j + 28] - 1))) s.d |= 1u << (27 - j);
    }
    for (int round = 0; round < 16; ++round) {
        for (int k = 0; k < kShifts[round]; ++k) {
            // Rotates within 28 bits: bit 27 comes round to bit 0, and the mask drops what moved
            // up to bit 28. The halves carry over from round to round, so the shifts add up.
            s.c = ((s.c << 1) | (s.c >> 27)) & 0x0FFFFFFF;
            s.d = ((s.d << 1) | (s.d >> 27)) & 0x0FFFFFFF;
        }
        std::uint64_t cd = (std::uint64_t(s.c) << 28) | s.d;  // 56 bits, bit 1 = bit 55
        std::uint64_t sub = 0;
        // Entry 14, the first of kPC2, reads bit 42 of cd and sets bit 47 of the subkey, its
        // highest.
        for (int j = 0; j < 48; ++j)
            if (cd & (1ull << (56 - kPC2[j]))) sub |= 1ull << (47 - j);
        s.sub[round] = sub;
    }
    for (int round = 0; round < 16; ++round) {
        // The rounds undo themselves when the subkeys come in reverse, so for decryption the first
        // pair of words holds the last subkey.
        std::uint64_t sub = s.sub[encrypt ? round : 15 - round];
        auto group = [sub](int g) { return std::uint32_t((sub >> (42 - 6 * g)) & 0x3F); };  // g = 0..7
        // Odd groups (1, 3, 5, 7) meet R rotated right by 1, even ones R rotated left by 3.
        m_pKeySchedule[2 * round] = (group(0) << 26) | (group(2) << 18) | (group(4) << 10) | (group(6) << 2);
        // The shifts 26, 18, 10 and 2 are the ones ProcessBlock uses to take the groups out; both
        // places must change together.
        m_pKeySchedule[2 * round + 1] = (group(1) << 26) | (group(3) << 18) | (group(5) << 10) | (group(7) << 2);
    }
    Wipe(&s, sizeof s);
}

CDesBlock::~CDesBlock() {
    // Must come before the delete, while the words still belong to this object.
    Wipe(m_pKeySchedule, m_nKeyWords * sizeof(DWORD));
    delete[] m_pKeySchedule;
}

// Input is read completely before output is written, so both may point to the same 8 bytes.
void CDesBlock::ProcessBlock(const BYTE* input, BYTE* output) const {
    const Tables& t = GetTables();
    std::uint64_t in = 0;
    for (int i = 0; i < 8; ++i) in = (in << 8) | input[i];
    std::uint64_t x = Permute(t.ip, in);
    std::uint32_t left = std::uint32_t(x >> 32);
    std::uint32_t right = std::uint32_t(x);
    const DWORD* k = m_pKeySchedule;
    for (int round = 0; round < 16; ++round, k += 2) {
        // The rotations stand in for DES's expansion of R to 48 bits. Rotated right by 1, the top
        // six bits are R's bits 32 and 1 to 5, the input of box 0; rotated left by 3 they are bits
        // 4 to 9, for box 1. Bits between the groups are masked off below.
        std::uint32_t a = Rotl(right, 31) ^ k[0];
        std::uint32_t b = Rotl(right, 3) ^ k[1];
        std::uint32_t f = t.sp[0][(a >> 26) & 0x3F] | t.sp[2][(a >> 18) & 0x3F] | t.sp[4][(a >> 10) & 0x3F] |
                          t.sp[6][(a >> 2) & 0x3F] | t.sp[1][(b >> 26) & 0x3F] | t.sp[3][(b >> 18) & 0x3F] |
                          t.sp[5][(b >> 10) & 0x3F] | t.sp[7][(b >> 2) & 0x3F];
        std::uint32_t next = left ^ f;
        left = right;
        right = next;
    }
    // The right half goes first, undoing the swap of the last round; without this the same loop
    // could not decrypt.
    std::uint64_t out = Permute(t.fp, (std::uint64_t(right) << 32) | left);
    for (int i = 7; i >= 0; --i) {
        output[i] = BYTE(out);
        out >>= 8;
    }
}
