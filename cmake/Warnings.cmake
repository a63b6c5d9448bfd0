# The one warning list, applied to our own targets only so that outside
# projects and the libraries we build against keep their own settings.

include(CheckCXXCompilerFlag)

set(ZEVRIN_WARNING_FLAGS
    -Wall
    -Wextra
    -Wnon-virtual-dtor
    -Wsuggest-override
    -Wimplicit-fallthrough
    -Wformat=2
    -Wmissing-declarations
    -Wundef
    -Wcast-qual
)

# Flags one compiler knows and the other does not are probed once.
set(_zevrin_checked_flags)
foreach(flag IN LISTS ZEVRIN_WARNING_FLAGS)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
        list(APPEND _zevrin_checked_flags ${flag})
    endif()
endforeach()
set(ZEVRIN_WARNING_FLAGS ${_zevrin_checked_flags})

# Tight loops move by up to a factor of two with where the compiler places
# them; aligning loops keeps the imaging benchmarks stable between builds.
check_cxx_compiler_flag(-falign-loops=64 ZEVRIN_HAVE_ALIGN_LOOPS)

function(zevrin_warnings target)
    target_compile_options(${target} PRIVATE ${ZEVRIN_WARNING_FLAGS})
    if(ZEVRIN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A library of ours: warnings, the include root and loop alignment.
function(zevrin_library target)
    zevrin_warnings(${target})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${ZEVRIN_ROOT}>)
    target_compile_features(${target} PUBLIC cxx_std_20)
    if(ZEVRIN_HAVE_ALIGN_LOOPS)
        target_compile_options(${target} PRIVATE -falign-loops=64)
    endif()
endfunction()
