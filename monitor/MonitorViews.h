#pragma once
// Registers the views of this folder by class name, so the program's document
// templates find them (call before the application starts).
void RegisterMonitorViews();
