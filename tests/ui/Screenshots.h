#pragma once
// scripts/screenshots: every window of the window mode in a realistic state, as PNG files.
#include <string>

// Writes the pictures into outDir; dark: the Fusion style with a dark palette. The exit code.
int RunScreenshots(const std::string& outDir, bool dark);
