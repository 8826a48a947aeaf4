# Writes the world template file as a C++ text constant (byte for byte).
file(READ ${INPUT} text)
string(FIND "${text}" ")sdf\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string delimiter )sdf\"")
endif()
file(WRITE ${OUTPUT}.new
  "// Generated from resources/world_template.sdf; do not edit.\n"
  "#include \"world_template.h\"\n\n"
  "namespace maze {\n\n"
  "const std::string& builtin_world_template() {\n"
  "    static const std::string text = R\"sdf(${text})sdf\";\n"
  "    return text;\n"
  "}\n\n"
  "}  // namespace maze\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
