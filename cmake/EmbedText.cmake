# cmake -DIN=file -DOUT=source.cpp -DNAME=symbol -DNAMESPACE=ns [-DTYPE="unsigned char"] -P EmbedText.cmake
# Writes a C++ source that holds the bytes of IN as `const char NAME[]`
# (NUL-terminated; of TYPE when given: binary files need unsigned char) and
# their count as `const unsigned NAME##Size`.
if(NOT DEFINED TYPE)
  set(TYPE char)
endif()
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " body "${body}")
file(WRITE ${OUT}.tmp
"// Generated from ${IN} by cmake/EmbedText.cmake: do not edit.\n"
"namespace ${NAMESPACE} {\n"
"extern const ${TYPE} ${NAME}[];\n"
"extern const unsigned ${NAME}Size;\n"
"const ${TYPE} ${NAME}[] = {\n    ${body}0x00};\n"
"const unsigned ${NAME}Size = ${bytes};\n"
"}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
