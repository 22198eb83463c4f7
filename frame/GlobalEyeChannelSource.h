#pragma once
// Where the frame reads the Global Eye channels and accounts of the vehicles (the
// channel file's records). The reader of the channel file implements it; without
// one no vehicle has Global Eye channels.
#include <string>
#include <vector>

class CGlobalEyeChannelSource {
public:
    virtual ~CGlobalEyeChannelSource() = default;
    // The vehicle's 32 channel device ids (channel 1 first, "" where none); FALSE
    // when the vehicle has no entry.
    virtual bool FindChannels(const std::string& vehicleId, std::vector<std::string>& channels) = 0;
    virtual bool FindAccount(const std::string& vehicleId, std::string& user, std::string& password) = 0;
};
