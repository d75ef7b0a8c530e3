# cmake -DINPUT=file -DOUTPUT=file.cpp -P embed_file.cmake
# Writes a C++ source that returns the bytes of INPUT from EmbeddedResources().
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"platform/common/embedded_resources.h\"\n\n"
  "namespace {\nconst std::uint8_t kBytes[] = {\n${bytes}\n};\n}\n\n"
  "std::span<const std::uint8_t> EmbeddedResources()\n{\n    return kBytes;\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
