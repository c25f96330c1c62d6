# quorvel_layer(<name> FOLDER <folder> RANK <n> [USES <layer>...] [LINKS <target>...])
# makes the library quorvel_<name> of every .cpp, .h and .qrc directly in <folder> (below the
# calling CMakeLists.txt), seeing the headers of its own folder and of the layers it uses.
#
# Three rules keep the layers one way:
# - A layer uses only layers of a lower rank: naming one of its own rank or above stops the
#   configure step.
# - The folder is staged under an include root of the library's own
#   (<binary dir>/layers/<name>/<folder> links to it), and that root is a usage requirement:
#   it reaches the compiles of the libraries that link this one, and no other.
# - An #include that climbs out of the folder ("../registry/Registry.h") would find any file
#   of the tree beside the staged roots, so it stops the configure step too.
function(quorvel_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "FOLDER;RANK" "USES;LINKS")
    set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${LAYER_FOLDER})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.qrc)

    quorvel_refuse_climbing_includes(${name} ${sources} ${headers})

    set(target quorvel_${name})
    if(sources)
        add_library(${target} STATIC ${sources} ${headers})
        set_target_properties(${target} PROPERTIES AUTORCC ON)
        set(scope PUBLIC)
    else()
        add_library(${target} INTERFACE ${headers})
        set(scope INTERFACE)
    endif()
    set_target_properties(${target} PROPERTIES QUORVEL_RANK ${LAYER_RANK})

    # The staged root holds this folder only, at the path the #include lines name.
    set(root ${CMAKE_CURRENT_BINARY_DIR}/layers/${name})
    get_filename_component(parent ${root}/${LAYER_FOLDER} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${LAYER_FOLDER} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})

    foreach(used IN LISTS LAYER_USES)
        if(NOT TARGET quorvel_${used})
            message(FATAL_ERROR "layer ${name} uses ${used}, which is not defined below it")
        endif()
        get_target_property(rank quorvel_${used} QUORVEL_RANK)
        if(NOT rank LESS LAYER_RANK)
            message(FATAL_ERROR "layer ${name} (rank ${LAYER_RANK}) may not use ${used} (rank ${rank}): "
                                "a layer uses only layers of a lower rank")
        endif()
        target_link_libraries(${target} ${scope} quorvel_${used})
    endforeach()
    target_link_libraries(${target} ${scope} ${LAYER_LINKS})
    if(COMMAND quorvel_own_target)
        quorvel_own_target(${target})
    endif()
endfunction()

# Stops the configure step when a file of the layer includes a path that starts with "..".
function(quorvel_refuse_climbing_includes name)
    foreach(file IN LISTS ARGN)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][.][.]/")
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            message(FATAL_ERROR "layer ${name}: ${file} has `${line}`, which climbs out of its folder; "
                                "include another layer's header by its path from the source root")
        endforeach()
    endforeach()
endfunction()
