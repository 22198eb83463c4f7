/*
 * Closes the file handle and clears it, so repeating Close does nothing.
 */
#include "TextFile.h"

CTextFile::~CTextFile() { CTextFile::Close(); }

void CTextFile::Close() {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
}
