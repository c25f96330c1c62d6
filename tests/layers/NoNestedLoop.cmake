# cmake -DSOURCE_DIR=<folder> -P NoNestedLoop.cmake
# Fails, naming the files, when a source under SOURCE_DIR uses QEventLoop: long work runs
# apart (Qt's concurrency behind a modal window) and no window waits in a loop of its own.
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(found "")
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "QEventLoop")
    if(lines)
        list(APPEND found ${source})
    endif()
endforeach()
if(found)
    list(JOIN found "\n  " names)
    message(FATAL_ERROR "A nested event loop (QEventLoop) in:\n  ${names}")
endif()
list(LENGTH sources count)
message(STATUS "No QEventLoop in ${count} sources")
