#pragma once
// Joins the map views to the program: their run-time classes (for the document
// templates the frame opens them by), the map page configuration of the
// application and the bounded reverse-geocoding fetch the views' workers use.
class COrvekApp;

void InstallMapViews(COrvekApp* app);
