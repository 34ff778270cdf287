; A stand-in for the game's own executables in the launcher tests: it appends
; one line to C:\CHILD.LOG and ends with the exit code that its command tail
; starts with.
;
;   <its own path from the environment>|<its command tail, as given>|<drive>:\<current directory>
;
; It is a COM image (DOS loads a file by its contents, whatever its name), so
; it can be saved as GEOSCAP.EXE or TACTIC.EXE as it stands.
;
;   nasm -f bin -o STANDIN.COM standin.asm

        cpu     8086
        bits    16
        org     0x100

start:
        cld
        ; The log: open it for writing, or create it, then go to its end.
        mov     dx, log_name
        mov     ax, 0x3D01
        int     0x21
        jnc     .opened
        mov     dx, log_name
        xor     cx, cx
        mov     ah, 0x3C
        int     0x21
        jc      .no_log
.opened:
        mov     [log_handle], ax
        mov     bx, ax
        xor     cx, cx
        xor     dx, dx
        mov     ax, 0x4202
        int     0x21

        ; Its own path, behind the environment's double NUL and word count.
        mov     es, [0x2C]
        xor     si, si
.find_end:
        cmp     word [es:si], 0
        je      .found_end
        inc     si
        jmp     .find_end
.found_end:
        add     si, 4
        mov     di, si
.measure:
        cmp     byte [es:di], 0
        je      .measured
        inc     di
        jmp     .measure
.measured:
        mov     cx, di
        sub     cx, si
        push    ds
        push    es
        pop     ds
        mov     dx, si
        call    write_log_es
        pop     ds
        call    write_bar

        ; The command tail, exactly as it came (without its CR).
        mov     cl, [0x80]
        xor     ch, ch
        mov     dx, 0x81
        call    write_log
        call    write_bar

        ; The current drive and directory.
        mov     ah, 0x19
        int     0x21
        add     al, 'A'
        mov     [drive_text], al
        mov     dx, drive_text
        mov     cx, 3
        call    write_log
        mov     si, directory_text
        xor     dl, dl
        mov     ah, 0x47
        int     0x21
        mov     di, directory_text
.dir_length:
        cmp     byte [di], 0
        je      .dir_measured
        inc     di
        jmp     .dir_length
.dir_measured:
        mov     cx, di
        sub     cx, directory_text
        mov     dx, directory_text
        call    write_log
        mov     dx, line_end
        mov     cx, 2
        call    write_log
        mov     bx, [log_handle]
        mov     ah, 0x3E
        int     0x21
.no_log:

        ; The exit code: the decimal number at the start of the tail.
        mov     si, 0x81
        mov     cl, [0x80]
        xor     ch, ch
        xor     bx, bx
.skip_spaces:
        jcxz    .done
        cmp     byte [si], ' '
        jne     .digits
        inc     si
        dec     cx
        jmp     .skip_spaces
.digits:
        jcxz    .done
        mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .done
        xor     ah, ah
        push    ax
        mov     ax, 10
        mul     bx
        pop     bx
        add     bx, ax
        inc     si
        dec     cx
        jmp     .digits
.done:
        mov     al, bl
        mov     ah, 0x4C
        int     0x21

write_bar:
        mov     dx, bar
        mov     cx, 1
write_log:
        ; CX bytes at DS:DX into the log.
write_log_es:
        mov     bx, [cs:log_handle]
        mov     ah, 0x40
        int     0x21
        ret

log_name:       db      "C:\CHILD.LOG", 0
bar:            db      "|"
line_end:       db      13, 10
drive_text:     db      "?:\"
log_handle:     dw      0
directory_text: times 68 db 0
