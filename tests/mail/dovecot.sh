#!/usr/bin/env bash
# A private Dovecot for the mail tests, on 127.0.0.1, implicit TLS only, with a certificate
# from a throw-away CA, one passwd-file user and maildir folders. Everything lives in DIR.
#
#   dovecot.sh start DIR [USER [PASSWORD]]  starts it; DIR/port, DIR/pid, DIR/ca.pem (the CA
#                                           to trust: VELARIX_CA_FILE), DIR/otra-ca.pem (a CA
#                                           that signed nothing of this server); on
#                                           127.0.0.2 the same port shows a certificate for
#                                           otro.example instead; a port it finds taken
#                                           is tried again on another (the first one tried
#                                           is VELARIX_DOVECOT_PUERTO when set)
#   dovecot.sh user DIR USER PASSWORD       adds another user (same mailbox folder)
#   dovecot.sh folder DIR NAME              makes a folder ("INBOX" is there already)
#   dovecot.sh add DIR FOLDER FILE          puts the message FILE into FOLDER
#   dovecot.sh expunge DIR USER FOLDER MSGID expunges the message of that Message-ID, as
#                                           another mail client would
#   dovecot.sh stop DIR                     stops it by its process id
# Defaults: USER usuario@prueba.test, PASSWORD clave-de-prueba.
set -euo pipefail

orden=${1:?orden}
dir=${2:?carpeta}

# Debian puts its daemons in /usr/sbin, which is not on an ordinary user's PATH.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

carpeta_maildir() {  # Maildir++ path of a folder
    local home=$dir/home/Maildir
    if [ "$1" = INBOX ]; then echo "$home"; else echo "$home/.$1"; fi
}

case "$orden" in
start)
    usuario=${3:-usuario@prueba.test}
    clave=${4:-clave-de-prueba}
    mkdir -p "$dir"/{run,home/Maildir/{cur,new,tmp}}
    dir=$(cd "$dir" && pwd)
    (
        cd "$dir"
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Velarix Test CA" \
            -keyout ca.key -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
            -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Otra CA" \
            -keyout otra-ca.key -out otra-ca.pem 2>/dev/null
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" -keyout server.key \
            -out server.csr 2>/dev/null
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > ext.cnf
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
            -extfile ext.cnf -out server.pem 2>/dev/null
        # Served on 127.0.0.2: signed by the same CA but for another name.
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=otro.example" -keyout otro.key \
            -out otro.csr 2>/dev/null
        printf 'subjectAltName=DNS:otro.example\nbasicConstraints=CA:FALSE\n' > ext-otro.cnf
        openssl x509 -req -in otro.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
            -extfile ext-otro.cnf -out otro.pem 2>/dev/null
    )
    abierto() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
    # Ports from 20000 up outside the kernel's range for outgoing connections, which any
    # program on the machine may be holding at the moment the server binds.
    efimero_bajo=32768 efimero_alto=60999
    rango=/proc/sys/net/ipv4/ip_local_port_range
    if [ -r "$rango" ]; then read -r efimero_bajo efimero_alto < "$rango"; fi
    bajos=$(( efimero_bajo > 20000 ? efimero_bajo - 20000 : 0 ))
    altos_desde=$(( efimero_alto >= 20000 ? efimero_alto + 1 : 20000 ))
    altos=$(( altos_desde <= 65535 ? 65536 - altos_desde : 0 ))
    if [ $((bajos + altos)) -eq 0 ]; then bajos=40000; altos=0; fi
    sortear() {
        local n=$(( (RANDOM * 32768 + RANDOM) % (bajos + altos) ))
        if [ "$n" -lt "$bajos" ]; then echo $((20000 + n)); else echo $((altos_desde + n - bajos)); fi
    }
    # VELARIX_DOVECOT_PUERTO: the first port to try (a test holds it to see the retry).
    primero=${VELARIX_DOVECOT_PUERTO:-}
    # A port nobody listens on can still be held by another socket (an outgoing connection's
    # own port): a start that finds it taken is tried again on another.
    for intento in 1 2 3 4 5 6 7 8; do
    for _ in $(seq 50); do
        if [ -n "$primero" ]; then puerto=$primero; primero=; else puerto=$(sortear); fi
        abierto "$puerto" || break
    done
    yo=$(id -un)
    # Dovecot gives no mailbox to uid 0: as root, the mail belongs to the dovecot user.
    if [ "$(id -u)" = 0 ]; then interno=dovecot; acceso=dovenull; else interno=$yo; acceso=$yo; fi
    dueno=$interno
    printf '%s:{PLAIN}%s:%s:%s::%s/home\n' "$usuario" "$clave" "$(id -u "$dueno")" "$(id -g "$dueno")" "$dir" > "$dir/passwd"
    chmod 0644 "$dir/passwd"
    cat > "$dir/dovecot.conf" <<CONF
base_dir = $dir/run
state_dir = $dir/run
instance_name = velarix-prueba-$puerto
protocols = imap
listen = 127.0.0.1, 127.0.0.2
log_path = $dir/dovecot.log
info_log_path = $dir/dovecot.log
auth_verbose = yes
mail_debug = no
default_internal_user = $interno
default_internal_group = $(id -gn "$interno")
default_login_user = $acceso
first_valid_uid = 0
mail_location = maildir:~/Maildir
ssl = required
ssl_cert = <$dir/server.pem
ssl_key = <$dir/server.key
disable_plaintext_auth = yes
auth_mechanisms = plain login
auth_failure_delay = 0
protocol imap {
  imap_capability = +LITERAL+
}
service imap-login {
  chroot =
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    address = 127.0.0.1, 127.0.0.2
    port = $puerto
    ssl = yes
  }
}
service auth {
  chroot =
}
service anvil {
  chroot =
}
service imap {
  process_limit = 64
}
local 127.0.0.2 {
  ssl_cert = <$dir/otro.pem
  ssl_key = <$dir/otro.key
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN $dir/passwd
}
userdb {
  driver = passwd-file
  args = $dir/passwd
}
CONF
    chmod 0755 "$dir"
    chown -R "$dueno:$(id -gn "$dueno")" "$dir/home"
    : > "$dir/dovecot.log"
    dovecot -F -c "$dir/dovecot.conf" >> "$dir/dovecot.log" 2>&1 &
    echo $! > "$dir/pid"
    echo "$puerto" > "$dir/port"
    pid=$(cat "$dir/pid")
    motivo="no escucha en 127.0.0.1:$puerto tras 30 s"
    for _ in $(seq 300); do
        if ! kill -0 "$pid" 2>/dev/null; then motivo="terminó al arrancar en el puerto $puerto"; break; fi
        if abierto "$puerto"; then
            echo "$puerto"; exit 0
        fi
        sleep 0.1
    done
    # The process may be gone already (a bind error ends it): neither step may end the script.
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$dir/pid" "$dir/port"
    grep -q "Address already in use" "$dir/dovecot.log" 2>/dev/null || break
    echo "dovecot.sh: el puerto $puerto está ocupado; se intenta otro" >&2
    done
    echo "dovecot did not start ($motivo, intento $intento); $dir/dovecot.log:" >&2
    tail -20 "$dir/dovecot.log" >&2 || true
    exit 1
    ;;
user)
    dueno=$(stat -c %U "$dir/home/Maildir")
    printf '%s:{PLAIN}%s:%s:%s::%s/home\n' "${3:?usuario}" "${4:?clave}" "$(id -u "$dueno")" "$(id -g "$dueno")" "$(cd "$dir" && pwd)" >> "$dir/passwd"
    ;;
folder)
    c=$(carpeta_maildir "${3:?nombre}")
    mkdir -p "$c"/{cur,new,tmp}
    chown -R --reference="$dir/home/Maildir" "$c"
    ;;
add)
    c=$(carpeta_maildir "${3:?carpeta}")
    mkdir -p "$c"/{cur,new,tmp}
    n=$(date +%s%N).$$.$RANDOM.velarix
    chown -R --reference="$dir/home/Maildir" "$c"
    cp "${4:?archivo}" "$c/tmp/$n" && chmod 0644 "$c/tmp/$n"
    # A Maildir file's time is the message's internal date.
    if [ -n "${5:-}" ]; then touch -d "$5" "$c/tmp/$n"; fi
    mv "$c/tmp/$n" "$c/new/$n"
    ;;
expunge)
    doveadm -c "$dir/dovecot.conf" expunge -u "${3:?usuario}" mailbox "${4:?carpeta}" \
        header Message-ID "${5:?message-id}"
    ;;
stop)
    if [ -f "$dir/pid" ]; then
        p=$(cat "$dir/pid")
        kill "$p" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        rm -f "$dir/pid"
    fi
    ;;
*) echo "orden desconocida: $orden" >&2; exit 2 ;;
esac
