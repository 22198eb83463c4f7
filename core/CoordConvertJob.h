/*
 * Fits a list of raw point pointers to the general job's steps, using the convert URL and reply;
 * the points must stay alive until their results are stored.
 */
#pragma once
// Converts point records in one request. The job never owns the points.
#include "ConvertPoint.h"
#include "HttpJob.h"

class CCoordConvertJob : public CHttpJob {
public:
    // The item must really be a ConvertPoint, as the cast checks nothing.
    void AddItem(void* item) override { AddPoint(static_cast<ConvertPoint*>(item)); }
    void AddPoint(ConvertPoint* point) { m_points.push_back(point); }
    BOOL BuildRequest() override { return BuildConvertUrl(); }
    BOOL SendRequest() override { return FetchUrl(); }
    BOOL ParseResponse() override { return ParseConvertReply(); }

    std::vector<ConvertPoint*> m_points;

protected:
    int ItemCount() const override { return static_cast<int>(m_points.size()); }
    bool ItemPosition(int i, Position& p) const override;
    void StoreResult(int i, const double* lat, const double* lng) override;
};
