# Run by CPack on the staged files, before they are packed: a Python module installed for
# the build folder's prefix (lib/python3.X/dist-packages, as under /usr/local) moves to
# lib/python3/dist-packages, where the system's python3 looks under /usr.
file(GLOB staged_folders LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/python3.*/dist-packages")
foreach(folder IN LISTS staged_folders)
    get_filename_component(lib_folder "${folder}/../.." ABSOLUTE)
    file(MAKE_DIRECTORY "${lib_folder}/python3/dist-packages")
    file(GLOB modules "${folder}/*")
    foreach(module IN LISTS modules)
        get_filename_component(name "${module}" NAME)
        file(RENAME "${module}" "${lib_folder}/python3/dist-packages/${name}")
    endforeach()
    get_filename_component(version_folder "${folder}/.." ABSOLUTE)
    file(REMOVE_RECURSE "${version_folder}")
endforeach()
