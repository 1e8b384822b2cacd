# Info.json goes to the bundle root; everything else in resources/ goes to Resources/.
file(COPY "${SOURCE_DIR}/Info.json" DESTINATION "${BUNDLE_DIR}")
file(GLOB _items "${SOURCE_DIR}/*")
foreach(_item IN LISTS _items)
    get_filename_component(_name "${_item}" NAME)
    if(NOT _name STREQUAL "Info.json" AND NOT _name STREQUAL "CMakeLists.txt")
        file(COPY "${_item}" DESTINATION "${BUNDLE_DIR}/Resources")
    endif()
endforeach()
# The extension goes to Resources/extension/ as a whole, replacing the previous copy so removed files go too.
file(REMOVE_RECURSE "${BUNDLE_DIR}/Resources/extension")
file(COPY "${EXTENSION_DIR}/" DESTINATION "${BUNDLE_DIR}/Resources/extension")
# What the copy holds, beside it: Tavlen finds a damaged installation at start by the files this names.
file(GLOB_RECURSE _extension_files RELATIVE "${BUNDLE_DIR}/Resources/extension" "${BUNDLE_DIR}/Resources/extension/*")
list(SORT _extension_files)
list(JOIN _extension_files "\n" _extension_list)
file(WRITE "${BUNDLE_DIR}/Resources/extension-files.txt" "${_extension_list}\n")
