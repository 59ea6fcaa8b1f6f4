#pragma once
// Helpers of the TIFF add-in's tests: digests, files, outside tools.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

std::string sha256_hex(const std::vector<uint8_t>& data);

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& data);

// The folder of real TIFF files made by other writers, or "" when absent.
std::string shared_tiff_dir();

// The pixel digests of the folder's MANIFEST.md: file name -> SHA-256 of the
// first page as 8-bit RGB, row-major.
std::map<std::string, std::string> manifest_digests(const std::string& dir);

// Runs a shell command; its standard output, and the exit status in `status`.
std::string run_command(const std::string& command, int* status = nullptr);
bool have_program(const char* name);
// Pillow in the system python, for decoding what we write.
bool have_pillow();
// RGB bytes (row-major, top row first) of the first page as Pillow decodes it.
std::vector<uint8_t> pillow_rgb(const std::string& path, int* width = nullptr, int* height = nullptr);
