; Mirtalon's launcher: a small real-mode DOS program that takes the place of
; one of the game's executables and starts the game's own program, kept
; beside it under another name, in its stead.
;
;   nasm -f bin -DCHILD_NAME=GEOSCAP.EXE -o GEOSCAPE.EXE launcher.asm
;
; What it does, in order:
;   1. gives back to DOS all memory beyond its own (so the child has room);
;   2. takes its own full path from behind its environment (DOS 3 and later
;      put it after the double NUL and a word count) and puts CHILD_NAME in
;      place of its own file name, so the child is looked for in the
;      launcher's own directory, wherever the caller stands;
;   3. runs the child with exactly the command tail and the two parsed FCBs
;      it was given itself, and a copy of its environment; the current drive
;      and directory are never touched (the game finds its save directories
;      from there);
;   4. ends with the child's exit code.
; When the child cannot be run it prints three lines (English, Spanish,
; German) and ends with exit code 255.
;
; The file is an MZ executable without relocations: one segment holding the
; code, the texts, the work memory and the stack, with CS = DS = SS.

        cpu     8086
        bits    16

%ifndef CHILD_NAME
  %error "CHILD_NAME must be given, e.g. -DCHILD_NAME=GEOSCAP.EXE"
%endif
%defstr CHILD_NAME_TEXT CHILD_NAME

HEADER_PARAGRAPHS equ 2                 ; the 32-byte header below
STACK_BYTES     equ 512
PATH_ROOM       equ 128                 ; a DOS path has at most 127 characters
FAILURE_CODE    equ 255
ENV_LIMIT       equ 32768               ; an environment is never longer

; ---------------------------------------------------------------------------
; MZ header
; ---------------------------------------------------------------------------

        section header start=0

file_start:
        db      'MZ'
        dw      FILE_SIZE % 512         ; bytes in the last 512-byte page
        dw      (FILE_SIZE + 511) / 512 ; pages, the last one counted whole
        dw      0                       ; relocation entries
        dw      HEADER_PARAGRAPHS
        dw      (MEMORY_SIZE - IMAGE_SIZE + 15) / 16 ; minimum extra paragraphs
        dw      0xFFFF                  ; maximum: all there is (given back at once)
        dw      0                       ; SS, relative to the load segment
        dw      stack_top               ; SP
        dw      0                       ; checksum (not checked by DOS)
        dw      start                   ; IP
        dw      0                       ; CS, relative to the load segment
        dw      0x1C                    ; offset of the (empty) relocation table
        dw      0                       ; overlay number
        times   HEADER_PARAGRAPHS * 16 - ($ - $$) db 0

; ---------------------------------------------------------------------------
; Code and texts (offsets count from the load segment)
; ---------------------------------------------------------------------------

        section image follows=header vstart=0

image_start:
start:
        ; DS = ES = our PSP at entry; CS = SS = the load segment.
        mov     ax, cs
        mov     ds, ax
        mov     [psp_segment], es
        cld

        ; 1. Keep only the PSP and this one segment.
        mov     bx, 0x10 + (MEMORY_SIZE + 15) / 16
        mov     ah, 0x4A
        int     0x21
        jc      exec_failed

        ; 2. The launcher's own path, from behind its environment.
        call    build_child_path
        jc      cannot_run

        ; 3. Run the child with our own command tail and FCBs.
        mov     ax, [psp_segment]
        mov     word [exec_environment], 0      ; a copy of ours
        mov     word [exec_tail], 0x80
        mov     [exec_tail + 2], ax
        mov     word [exec_fcb1], 0x5C
        mov     [exec_fcb1 + 2], ax
        mov     word [exec_fcb2], 0x6C
        mov     [exec_fcb2 + 2], ax
        mov     [saved_sp], sp
        push    ds
        pop     es
        mov     dx, child_path
        mov     bx, exec_block
        mov     ax, 0x4B00
        int     0x21
        ; Old DOS versions return with SS:SP destroyed; none of the moves
        ; below touches the carry flag.
        mov     bx, cs
        cli
        mov     ss, bx
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, bx
        jc      exec_failed

        ; 4. The child's exit code becomes ours.
        mov     ah, 0x4D
        int     0x21
        mov     ah, 0x4C
        int     0x21

exec_failed:
        mov     [dos_error], ax
cannot_run:
        mov     si, text_english_1
        call    print
        mov     si, child_path
        call    print
        mov     ax, [dos_error]
        test    ax, ax
        jz      .no_error_number
        mov     si, text_english_2
        call    print
        mov     ax, [dos_error]
        call    print_number
        mov     si, text_english_3
        call    print
.no_error_number:
        mov     si, text_english_4
        call    print
        mov     si, text_spanish_1
        call    print
        mov     si, child_path
        call    print
        mov     si, text_spanish_2
        call    print
        mov     si, text_german_1
        call    print
        mov     si, child_path
        call    print
        mov     si, text_german_2
        call    print
        mov     ax, 0x4C00 | FAILURE_CODE
        int     0x21

; Fills child_path with the launcher's own directory followed by CHILD_NAME.
; Carry set when the environment holds no usable path; child_path then holds
; CHILD_NAME alone (for the message).
build_child_path:
        mov     di, child_path
        call    append_child_name       ; the fallback text, replaced below
        mov     es, [psp_segment]
        mov     ax, [es:0x2C]
        test    ax, ax
        jz      .none
        mov     es, ax
        ; The variables end at the first pair of NULs.
        xor     si, si
.find_end:
        cmp     si, ENV_LIMIT
        jae     .none
        cmp     word [es:si], 0
        je      .found_end
        inc     si
        jmp     .find_end
.found_end:
        add     si, 2
        cmp     word [es:si], 1         ; count of strings after the variables
        jb      .none
        add     si, 2
        ; Copy the path, remembering where its file name starts.
        mov     di, child_path
        mov     bx, di                  ; start of the file name
        mov     cx, PATH_ROOM
.copy:
        mov     al, [es:si]
        inc     si
        test    al, al
        jz      .copied
        mov     [di], al
        inc     di
        cmp     al, '\'
        je      .separator
        cmp     al, '/'
        je      .separator
        cmp     al, ':'
        jne     .next
.separator:
        mov     bx, di
.next:
        loop    .copy
        jmp     .too_long
.copied:
        cmp     di, child_path
        je      .none                   ; an empty path
        ; The directory part and CHILD_NAME must fit with the NUL.
        mov     ax, bx
        sub     ax, child_path
        add     ax, child_name_length + 1
        cmp     ax, PATH_ROOM
        ja      .too_long
        mov     di, bx
        call    append_child_name
        clc
        ret
.too_long:
.none:
        mov     di, child_path
        call    append_child_name
        stc
        ret

; Copies CHILD_NAME with its NUL to DS:DI.
append_child_name:
        push    es
        push    ds
        pop     es
        mov     si, child_name
        mov     cx, child_name_length + 1
        rep     movsb
        pop     es
        ret

; Writes the NUL-terminated text at DS:SI to standard output.
print:
        mov     dx, si
        xor     cx, cx
.measure:
        lodsb
        test    al, al
        jz      .write
        inc     cx
        jmp     .measure
.write:
        jcxz    .done
        mov     bx, 1
        mov     ah, 0x40
        int     0x21
.done:
        ret

; Writes AX in decimal to standard output.
print_number:
        mov     di, number_text + 5
        mov     byte [di], 0
        mov     bx, 10
.digit:
        xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    ax, ax
        jnz     .digit
        mov     si, di
        jmp     print

child_name:             db      CHILD_NAME_TEXT, 0
child_name_length       equ     $ - child_name - 1

text_english_1: db      13, 10, "Mirtalon: cannot start ", 0
text_english_2: db      " (DOS error ", 0
text_english_3: db      ")", 0
text_english_4: db      ".", 13, 10, 0
text_spanish_1: db      "Mirtalon: no se puede ejecutar ", 0
text_spanish_2: db      ".", 13, 10, 0
text_german_1:  db      "Mirtalon: ", 0
text_german_2:  db      " kann nicht gestartet werden.", 13, 10, 0

dos_error:      dw      0

image_end:

; ---------------------------------------------------------------------------
; Work memory and stack, after the image (not in the file)
; ---------------------------------------------------------------------------

        absolute image_end

        alignb  2
psp_segment:    resw    1
saved_sp:       resw    1
exec_block:
exec_environment: resw  1
exec_tail:      resw    2
exec_fcb1:      resw    2
exec_fcb2:      resw    2
child_path:     resb    PATH_ROOM + 2
number_text:    resb    6
                alignb  2
                resb    STACK_BYTES
stack_top:
memory_end:

IMAGE_SIZE      equ     image_end - image_start
MEMORY_SIZE     equ     memory_end - image_start
FILE_SIZE       equ     HEADER_PARAGRAPHS * 16 + IMAGE_SIZE
