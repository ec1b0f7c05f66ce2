# cmake -DIN=file -DOUT=source.cpp -DNAME=symbol -DNAMESPACE=ns -P EmbedBytes.cmake
# Writes a C++ source that holds the bytes of IN as `const unsigned char
# NAME[]` and their count as `const unsigned NAME##Size`: a file built into
# the program, so that it never has to be found at run time.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " body "${body}")
file(WRITE ${OUT}.tmp
"// Generated from ${IN} by cmake/EmbedBytes.cmake: do not edit.\n"
"namespace ${NAMESPACE} {\n"
"extern const unsigned char ${NAME}[];\n"
"extern const unsigned ${NAME}Size;\n"
"const unsigned char ${NAME}[] = {\n    ${body}};\n"
"const unsigned ${NAME}Size = ${bytes};\n"
"}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
