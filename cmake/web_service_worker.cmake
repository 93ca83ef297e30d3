# Writes a page folder's service worker (cmake -P, after the page's program is linked): the
# template IN with the page's files (FILES, names in FOLDER parted by commas) and a version of its own:
# the project's VERSION and a digest of those files, so that a new build of the same version is
# a new set too.
string(REPLACE "," ";" FILES "${FILES}")
set(digest "")
foreach(file ${FILES})
  file(MD5 ${FOLDER}/${file} one)
  string(APPEND digest ${one})
endforeach()
string(MD5 digest "${digest}")
string(SUBSTRING ${digest} 0 12 digest)
set(ES_PAGE_VERSION "${VERSION}-${digest}")
set(ES_PAGE_FILES "")
foreach(file ${FILES})
  if(ES_PAGE_FILES)
    string(APPEND ES_PAGE_FILES ", ")
  endif()
  string(APPEND ES_PAGE_FILES "'${file}'")
endforeach()
configure_file(${IN} ${OUT} @ONLY)
