# `cpack -G DEB` in the build directory: orvane_VERSION_ARCH.deb, its
# library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@orvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "filing cabinet for correspondence")
# The long description, in lines that fit a terminal.
set(CPACK_PACKAGE_DESCRIPTION "\
Orvane keeps letters, faxes and mail messages in folders. A folder is one
append-only file holding an index (To, From, Subject, date, size, stored
name) and every document's bytes, which never change once added.
The desktop program orv adds documents, lists, searches, shows, extracts
and prints them; orvtool does the same from the command line and exports a
folder's documents under readable names.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The text recognition's English data; other languages are their own
# packages (tesseract-ocr-deu, ...), named when a setting asks for one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
