# The compiler's warnings, -Werror and the sanitizers belong to the code of this tree only:
# quorvel_build_flags carries them, and quorvel_own_target() hands it to a target of ours.
# Nothing is set for the whole directory, so a library brought in from elsewhere, Qt's own
# generated sources aside, is compiled as its authors meant it.
add_library(quorvel_build_flags INTERFACE)
target_compile_options(quorvel_build_flags INTERFACE -Wall -Wextra -Wshadow -Wconversion)
if(QUORVEL_WERROR)
    target_compile_options(quorvel_build_flags INTERFACE -Werror)
endif()
if(QUORVEL_SANITIZE)
    target_compile_options(quorvel_build_flags INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quorvel_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# quorvel_own_target(<target>...): the flags above for targets that compile code of ours.
# A header-only (INTERFACE) library compiles nothing and is passed over.
function(quorvel_own_target)
    foreach(target IN LISTS ARGN)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            target_link_libraries(${target} PRIVATE quorvel_build_flags)
        endif()
    endforeach()
endfunction()
