# The XML parser, compiled from Debian's source package (scripts/fetch-pugixml.sh, run by `make
# setup` and, if needed, here) with the flags of the build, sanitizers included. The program uses
# compact node records (tessaro-pugixml), which take about half the memory of the stock ones on a
# large document; the baseline parse keeps the stock ones (tessaro-pugixml-stock). A binary links
# one of the two: they share every symbol but not the layout of a node.
set(TESSARO_PUGIXML_DIR ${PROJECT_SOURCE_DIR}/third_party/pugixml CACHE PATH "Source of pugixml")
if(NOT EXISTS ${TESSARO_PUGIXML_DIR}/src/pugixml.cpp)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-pugixml.sh RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0 OR NOT EXISTS ${TESSARO_PUGIXML_DIR}/src/pugixml.cpp)
        message(FATAL_ERROR "Could not fetch pugixml's source (scripts/fetch-pugixml.sh)")
    endif()
endif()

function(tessaro_pugixml name)
    add_library(${name} STATIC ${TESSARO_PUGIXML_DIR}/src/pugixml.cpp)
    target_include_directories(${name} SYSTEM PUBLIC ${TESSARO_PUGIXML_DIR}/src)
    target_compile_options(${name} PRIVATE -w) # not our code
endfunction()
tessaro_pugixml(tessaro-pugixml)
target_compile_definitions(tessaro-pugixml PUBLIC PUGIXML_COMPACT)
tessaro_pugixml(tessaro-pugixml-stock)
