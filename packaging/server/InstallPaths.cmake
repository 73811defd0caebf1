# Runs when installing. A /usr prefix is a system tree, or a package's: its settings
# live in /etc and its programs are found in /usr/bin once installed. Any other prefix
# keeps both inside it. Decided here rather than when configuring, since the packages
# are made with the prefix /usr whatever prefix the build was configured with.
if(CMAKE_INSTALL_PREFIX MATCHES "/usr/?$")
  set(NORVALE_ETC_FROM_PREFIX "../etc")
  set(NORVALE_SERVER_SYSCONFDIR /etc)
  set(NORVALE_SERVER_BINDIR /usr/bin)
else()
  set(NORVALE_ETC_FROM_PREFIX "etc")
  set(NORVALE_SERVER_SYSCONFDIR ${CMAKE_INSTALL_PREFIX}/etc)
  set(NORVALE_SERVER_BINDIR ${CMAKE_INSTALL_PREFIX}/bin)
endif()
configure_file(${NORVALE_SERVER_UNIT_SOURCE} ${NORVALE_SERVER_UNIT} @ONLY)
