#pragma once
// One DES block transformation (FIPS 46-3), fixed to one direction when it is built
// from a key. A block's byte 0 is the most significant byte of the left half.
#include "WinTypes.h"

#include <cstdint>

class CDesBlock {
public:
    // Only the first 8 bytes of the key count; their lowest bits (parity) do not.
    CDesBlock(const BYTE key[8], bool encrypt);
    virtual ~CDesBlock();
    CDesBlock(const CDesBlock&) = delete;
    CDesBlock& operator=(const CDesBlock&) = delete;

    // Input and output may be the same address.
    virtual void ProcessBlock(const BYTE* input, BYTE* output) const;
    virtual void ProcessBlock(BYTE* inOut) const { ProcessBlock(inOut, inOut); }
    virtual unsigned int BlockSize() const { return 8; }

private:
    DWORD m_nKeyWords = 32;
    // Two words per round, each holding four 6-bit subkey groups where the rounds
    // expect them; reversed round order for deciphering.
    DWORD* m_pKeySchedule = nullptr;
};
