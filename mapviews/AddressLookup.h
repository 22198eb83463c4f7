#pragma once
// Reverse geocoding for the map views' tips and labels, off the interface thread:
// one worker per owner, at most one request per vehicle waiting, answers cached per
// vehicle and position. The worker gets copies (vehicle ID and position), never a
// record, and hands its answers back through a list that the owner takes on the
// interface thread after the notice message (wParam 0) posted to its window.
// Stop ends the worker: it waits for the request under way, which the HTTP
// client's time-outs bound.
#include "WinMessages.h"

#include <memory>
#include <string>
#include <vector>

class CAddressLookup {
public:
    struct Answer {
        std::string carId;
        double lng = 0, lat = 0;
        std::string position, road, crossroad;
    };

    CAddressLookup(HWND notify, UINT message);
    ~CAddressLookup();
    CAddressLookup(const CAddressLookup&) = delete;
    CAddressLookup& operator=(const CAddressLookup&) = delete;

    // TRUE with the texts when this vehicle's position was answered before (to
    // 1e-5 degree); otherwise the request is queued (once) and FALSE comes back.
    BOOL Lookup(const std::string& carId, double lng, double lat, Answer* cached);
    // Whether a request of this vehicle is waiting or under way.
    BOOL IsBusy(const std::string& carId) const;
    // The answers that arrived since the last call.
    std::vector<Answer> TakeAnswers();
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};
