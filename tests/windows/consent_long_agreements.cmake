# cmake -DSOURCE=<agreements> -DOUTPUT=<folder> -P consent_long_agreements.cmake
#
# Copies the agreement texts into OUTPUT and replaces the English one with a
# text of about 37,000 characters, past the rich edit's default limit of
# 32,767, whose last line says where it ends.
file(MAKE_DIRECTORY "${OUTPUT}")
foreach(code en-US fr de it es pt-BR ru ja ko vi nl tr fa zh-CN)
  file(COPY_FILE "${SOURCE}/${code}.txt" "${OUTPUT}/${code}.txt")
endforeach()
set(text "TEST AGREEMENT LONGER THAN THE DEFAULT LIMIT - NOT THE LICENCE AGREEMENT\n\n")
foreach(n RANGE 1 500)
  string(LENGTH "${n}" digits)
  math(EXPR pad "4 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND text "Line ${zeros}${n}: this line stands in for a paragraph of a long agreement text.\n")
endforeach()
string(APPEND text "\nEND OF THE LONG TEST AGREEMENT\n\n\n")
file(WRITE "${OUTPUT}/en-US.txt" "${text}")
