#pragma once
// A generated city written to a temporary folder and a data core loaded from it.
#include <memory>
#include <string>

#include "CityGenerator.h"
#include "KorbexEngine.h"
#include "MapWriter.h"
#include "TempFolder.h"

struct LoadedCity {
    TempFolder folder;
    mapgen::City city;
    std::unique_ptr<CKorbexEngine> engine;

    explicit LoadedCity(const mapgen::CityOptions& options = {}) {
        city = mapgen::GenerateCity(options);
        Load();
    }
    void Load() {
        ResetKorbexProcessState();
        std::filesystem::create_directories(folder.Path() + "/Map");
        mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
        engine = std::make_unique<CKorbexEngine>();
        engine->SetMapFolder(folder.Path());
        engine->LoadMap();
    }
    // A 640 x 480 drawing area over a view centred on a point.
    void ViewAt(int x, int y) {
        engine->RecenterAndName(x, y);
        engine->SetDrawArea(640, 480);
        engine->LoadRoadCells();
    }
    mapgen::Pt Crossing(int i, int j) const { return city.crossings[j * 40 + i]; }
};
