#pragma once
// Three lists of texts held together.
#include <string>
#include <vector>

class CStringVectorSet {
public:
    std::vector<std::string> m_first;
    std::vector<std::string> m_second;
    std::vector<std::string> m_third;
};
