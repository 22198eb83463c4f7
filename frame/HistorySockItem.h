#pragma once
// One temporary track link of the main frame: the link, the plate it asked for
// (also the title of the window that receives its records) and the vehicle ID it
// sent. Destroying the item stops and frees its link.
#include <memory>
#include <string>

class CSocketManager;

class CHistorySockItem {
public:
    CHistorySockItem();
    ~CHistorySockItem();
    CHistorySockItem(const CHistorySockItem&) = delete;
    CHistorySockItem& operator=(const CHistorySockItem&) = delete;

    std::unique_ptr<CSocketManager> m_pLink;
    std::string m_strPlate;
    std::string m_strCarId;
};
