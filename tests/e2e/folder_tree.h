// What a folder tree holds, for tests that check what a run changed in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Every entry of a folder tree: its kind, and a file's bytes.
std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& root);

// The files of a run's own anywhere in the tree (work files and scratch
// files, made or being made): what a run must never leave behind.
std::vector<std::filesystem::path> leftovers(const std::filesystem::path& root);
