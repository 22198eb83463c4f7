#pragma once
// Converts the decimal-degree position of vehicle records into their web-map
// position. The job never owns the records.
#include "CarInfo.h"
#include "HttpJob.h"

class CCarCoordConvertJob : public CHttpJob {
public:
    void AddItem(void* item) override { AddCar(static_cast<CCarInfo*>(item)); }
    void AddCar(CCarInfo* car) { m_cars.push_back(car); }
    BOOL BuildRequest() override { return BuildConvertUrl(); }
    BOOL SendRequest() override { return FetchUrl(); }
    BOOL ParseResponse() override { return ParseConvertReply(); }

    std::vector<CCarInfo*> m_cars;

protected:
    int ItemCount() const override { return static_cast<int>(m_cars.size()); }
    bool ItemPosition(int i, Position& p) const override;
    void StoreResult(int i, const double* lat, const double* lng) override;
};
