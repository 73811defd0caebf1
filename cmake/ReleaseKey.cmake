# The public key a downloaded patch must be signed with, staged among the program's
# read-only resources (bin/KESTRA/release-key.pem) and installed with them.
# A release build names the distribution's key: -DNORVALE_RELEASE_KEY=/path/release-key.pem
# (an Ed25519 public key in PEM). Without it, the build makes a development key pair of
# its own once: the public half is staged, the private half stays in the build tree
# (dev-signing/release-private.pem) for the demo and the tests to sign patches with.
set(NORVALE_RELEASE_KEY "" CACHE FILEPATH "Ed25519 public key (PEM) that signs self-update patches")
set(NORVALE_DEV_SIGNING_KEY "")
set(staged_key ${NORVALE_STAGE_DIR}/KESTRA/release-key.pem)

if(NORVALE_RELEASE_KEY)
  configure_file(${NORVALE_RELEASE_KEY} ${staged_key} COPYONLY)
else()
  find_program(OPENSSL_TOOL openssl)
  set(dev_dir ${CMAKE_BINARY_DIR}/dev-signing)
  set(dev_private ${dev_dir}/release-private.pem)
  set(dev_public ${dev_dir}/release-key.pem)
  if(OPENSSL_TOOL AND NOT EXISTS ${dev_public})
    file(MAKE_DIRECTORY ${dev_dir})
    execute_process(COMMAND ${OPENSSL_TOOL} genpkey -algorithm ed25519 -out ${dev_private}
                    RESULT_VARIABLE genpkey_result OUTPUT_QUIET ERROR_QUIET)
    if(genpkey_result EQUAL 0)
      file(CHMOD ${dev_private} PERMISSIONS OWNER_READ OWNER_WRITE)
      execute_process(COMMAND ${OPENSSL_TOOL} pkey -in ${dev_private} -pubout -out ${dev_public}
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
  if(EXISTS ${dev_public})
    configure_file(${dev_public} ${staged_key} COPYONLY)
    set(NORVALE_DEV_SIGNING_KEY ${dev_private})
    message(STATUS "Self-update patches: development signing key ${dev_private}")
  else()
    message(WARNING "No release key and no openssl tool: every self-update patch will be refused")
  endif()
endif()
