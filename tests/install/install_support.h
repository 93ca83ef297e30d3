// Reading installed files for the install tests: whole files, the output of a shell command, a
// PNG's size, a desktop entry's keys and the elements of the AppStream metadata.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a shell command writes to standard output.
inline std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

struct PngSize {
    int width; // -1 when the file is no PNG
    int height;
};

// The size from a PNG's header: the signature, then the IHDR chunk with width and height as
// big-endian 32-bit numbers at bytes 16 and 20.
inline PngSize png_size(const std::string& path) {
    std::string bytes = read_file(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {-1, -1};
    auto number = [&](size_t at) {
        int value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
        return value;
    };
    return {number(16), number(20)};
}

// The value of `key` in a desktop entry's [Desktop Entry] group; empty when it has none.
inline std::string desktop_entry_value(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    std::string line;
    bool in_group = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') in_group = line == "[Desktop Entry]";
        if (in_group && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// The text of the first element named `name` (with or without attributes); empty when none.
inline std::string xml_element_text(const std::string& xml, const std::string& name) {
    size_t open = xml.find("<" + name);
    while (open != std::string::npos && xml[open + 1 + name.size()] != '>' &&
           xml[open + 1 + name.size()] != ' ')
        open = xml.find("<" + name, open + 1);
    if (open == std::string::npos) return "";
    size_t start = xml.find('>', open) + 1;
    size_t end = xml.find("</" + name + ">", start);
    return end == std::string::npos ? "" : xml.substr(start, end - start);
}

// The value of `attribute` on the first element named `name`; empty when none.
inline std::string xml_attribute(const std::string& xml, const std::string& name,
                                 const std::string& attribute) {
    size_t open = xml.find("<" + name + " ");
    if (open == std::string::npos) return "";
    size_t close = xml.find('>', open);
    size_t at = xml.find(" " + attribute + "=\"", open);
    if (at == std::string::npos || at > close) return "";
    at += attribute.size() + 3;
    return xml.substr(at, xml.find('"', at) - at);
}
