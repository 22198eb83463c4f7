#pragma once
// What the controls agree to open: only http and https addresses, the scheme at
// the start, a host after it, no control characters or spaces.
#include <string>

bool IsWebAddress(const std::string& url);
