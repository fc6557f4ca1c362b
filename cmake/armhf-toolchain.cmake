# Cross build for Debian's armhf (32-bit ARM, hard float): the instruction set
# and the widths of the device's oldest ABI (armeabi-v7a). The libraries come
# from Debian multiarch (the :armhf development packages); tolua++'s static
# library, whose armhf package cannot sit beside the native generator, is taken
# from QO_ARMHF_EXTRA (scripts/setup.sh unpacks it there). Programs run through
# qemu-arm, with the armhf folders found from the root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QO_ARMHF_TRIPLE arm-linux-gnueabihf)

# 64-bit file offsets: a 32-bit process reading the folders of a 64-bit
# host's file system gets directory offsets and inode numbers beyond 32 bits,
# which readdir otherwise refuses (EOVERFLOW) as if the folder ended. time_t
# stays 32 bits, as on the device.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")

set(CMAKE_C_COMPILER ${QO_ARMHF_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QO_ARMHF_TRIPLE}-g++)
# pkg-config answers for the armhf libraries only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QO_ARMHF_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

if(NOT DEFINED QO_ARMHF_EXTRA)
  set(QO_ARMHF_EXTRA ${CMAKE_CURRENT_LIST_DIR}/../build/armhf-extra)
endif()
get_filename_component(QO_ARMHF_EXTRA ${QO_ARMHF_EXTRA} ABSOLUTE)
set(QO_ARMHF_EXTRA ${QO_ARMHF_EXTRA} CACHE PATH "Folder with the armhf libraries Debian cannot install beside the native ones")
set(CMAKE_LIBRARY_PATH ${QO_ARMHF_EXTRA}/usr/lib /usr/lib/${QO_ARMHF_TRIPLE})
set(CMAKE_LIBRARY_ARCHITECTURE ${QO_ARMHF_TRIPLE})

# Host programs (the binding generator, java) from this machine; libraries and
# headers for the target only.
set(CMAKE_FIND_ROOT_PATH / ${QO_ARMHF_EXTRA})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QO_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QO_QEMU_ARM} -L /)
