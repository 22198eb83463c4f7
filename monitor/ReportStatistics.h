#pragma once
// The summary of a track report (company, line, plate, mileage, highest and average
// speed) in the wording of a report format, and the places of its points found by
// reverse geocoding. The derived parts give the wording.
#include "WinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct TrackPoint;

class CReportStatistics {
public:
    using PointList = std::vector<TrackPoint*>;
    // Longitude and latitude in, province, address and crossroad out; outputs not
    // found keep their values.
    using AddressLookup = std::function<void(double lng, double lat, std::string& province, std::string& address,
                                             std::string& crossroad)>;

    CReportStatistics();
    virtual ~CReportStatistics();
    // FALSE for an empty list (nothing changes); otherwise the texts and the places.
    virtual BOOL Compute(const PointList& points);
    // The time span of the points; neither format writes it.
    virtual std::string FormatTimeSpan();
    virtual void FormatSpeeds();
    virtual void FormatHeader();
    virtual void ResolveAddresses();
    virtual void Reserved() {}

    // The lookup used for every point: by default the application's reverse
    // geocoding; a report made without an application resolves nothing.
    void SetAddressLookup(AddressLookup lookup) { m_lookup = std::move(lookup); }

    PointList m_points;
    std::string m_strCompany, m_strLine, m_strPlate, m_strMileage, m_strMaxSpeed, m_strAvgSpeed;
    int m_nMaxSpeed = 0;
    int m_nAvgSpeed = 0;

protected:
    // The wording: a label and its value as one header text.
    virtual std::string HeaderText(const char* label, const std::string& value) const = 0;

private:
    AddressLookup m_lookup;
};
