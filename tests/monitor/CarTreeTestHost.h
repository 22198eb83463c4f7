#pragma once
// A main window that plays the main frame for the vehicle trees: plates with their
// class paths, the link's state, the rights and settings the menus read, and a
// record of the windows opened.
#include "CarTreeHost.h"
#include "Wnd.h"

#include <string>
#include <utility>
#include <vector>

class CTestTreeHost : public CWnd, public CCarTreeHost {
public:
    CWnd* GetCommandWnd() override { return this; }
    void SetCurCarView(const std::string& title) override { curCarView = title; }
    void SetReportPlate(const std::string& plate) override { reportPlate = plate; }
    void SetHistoryPlate(const std::string& plate) override { historyPlate = plate; }
    void OpenCarView(const std::string& title, BOOL bVehicle) override { opened.emplace_back(title, bVehicle); }
    BOOL IsLinkOpen() override { return linkOpen; }
    BOOL IsLinkOnline() override { return linkOnline; }
    std::vector<CarTreeMatch> FindPlates(const std::string& text) override {
        std::vector<CarTreeMatch> found;
        for (const CarTreeMatch& m : cars) {
            if (m.plate.find(text) != std::string::npos) found.push_back(m);
        }
        return found;
    }
    CarTreeCameras GetCameras(const std::string&) override { return cameras; }
    CarTreeRights GetTreeRights() override { return rights; }
    std::string GetHistoryViewFlag() override { return historyFlag; }
    std::string GetGprsType() override { return "GPRS"; }
    std::vector<HTREEITEM> GetClassRoots() override { return classRoots; }
    std::vector<HTREEITEM> GetStateRoots() override { return stateRoots; }

    std::vector<CarTreeMatch> cars;  // in the link's plate order
    CarTreeCameras cameras;
    CarTreeRights rights;
    std::string historyFlag;
    std::vector<HTREEITEM> classRoots, stateRoots;
    BOOL linkOpen = TRUE, linkOnline = TRUE;
    std::string curCarView, reportPlate, historyPlate;
    std::vector<std::pair<std::string, BOOL>> opened;
};
